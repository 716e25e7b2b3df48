#pragma once

#include <QString>

#include <exception>

namespace ds {

// A failure of a record rule (a required field left empty, a value that cannot be converted...).
// what() is the message in UTF-8, as for every error of the program's layers.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Stops an operation on purpose, with nothing to tell the user (a question answered No).
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace ds
