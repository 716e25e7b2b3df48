#pragma once

#include <QString>
#include <stdexcept>

namespace ludora::report {

// Thrown by the engine's core functions (template loading, saving and opening built reports, PDF export);
// the window layer shows the message.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace ludora::report
