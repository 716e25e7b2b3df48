#pragma once

#include <QString>
#include <QVector>

#include <exception>

namespace fb {

// What a server error means for the user, read from its codes.
enum class ErrorKind
{
    Other,
    DuplicateKey,     // a unique or primary key already holds the value
    StillReferenced,  // rows of another table refer to the row
    MissingReference, // the row refers to a row that does not exist
    TooLong,          // a text longer than its column
    RequiredMissing,  // a column that must have a value has none
    ConnectionLost,   // the link to the server is broken
    LoginRefused,     // wrong user name or password
    NoPermission,     // the account may not do this
    NotEncrypted,     // the server would not encrypt the link
    Conflict,         // another transaction holds or changed the same data at this moment
};

// A failure of the database layer. Server errors keep the server's own text and codes unchanged.
class Error : public std::exception
{
public:
    explicit Error(QString message, int sqlCode = 0, QVector<qint64> gdsCodes = {});

    const QString& message() const noexcept { return m_message; }
    int sqlCode() const noexcept { return m_sqlCode; }
    // The isc_arg_gds codes of the status vector, outermost first.
    const QVector<qint64>& gdsCodes() const noexcept { return m_gdsCodes; }
    bool hasGdsCode(qint64 code) const noexcept { return m_gdsCodes.contains(code); }
    ErrorKind kind() const noexcept;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_sqlCode;
    QVector<qint64> m_gdsCodes;
};

} // namespace fb
