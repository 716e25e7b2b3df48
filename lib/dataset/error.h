#pragma once

#include <QString>

#include <exception>

namespace ds {

// A failure of a record rule (a required field left empty, a value that cannot be converted...) or a
// server error put in the user's words. what() is the message in UTF-8, as for every error of the
// program's layers; detail() is the server's own text where there is one.
class Error : public std::exception
{
public:
    explicit Error(QString message, QString detail = QString())
        : m_message(std::move(message)), m_detail(std::move(detail)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_utf8;
};

// Stops an operation on purpose, with nothing to tell the user (a question answered No).
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace ds
