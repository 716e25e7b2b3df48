#pragma once

#include "lib/dataset/error.h"
#include "lib/firebird/error.h"

#include <functional>

namespace ds {

class DataSet;

// What a dataset was doing when the server refused it.
enum class WriteOperation
{
    Insert,
    Modify,
    Delete
};

// A server error met while saving or deleting a row, in the user's words, keeping the server's text as
// the detail and its kind for callers that react to it (a lost connection).
class DatabaseError : public Error
{
public:
    DatabaseError(QString message, const fb::Error& cause)
        : Error(std::move(message), cause.message()), m_kind(cause.kind()), m_sqlCode(cause.sqlCode())
    {
    }
    fb::ErrorKind kind() const noexcept { return m_kind; }
    int sqlCode() const noexcept { return m_sqlCode; }

private:
    fb::ErrorKind m_kind;
    int m_sqlCode;
};

// Something the account's privileges do not allow, in the user's words ("Your account may not read
// session notes."), found before the server was asked or told by it.
class NotPermitted : public Error
{
public:
    using Error::Error;
};

// A row changed or deleted at another workstation since it was read: the save or delete is refused and
// the row keeps what was typed.
class ConflictError : public Error
{
public:
    ConflictError(QString message, bool deleted) : Error(std::move(message)), m_deleted(deleted) {}
    bool rowDeleted() const noexcept { return m_deleted; }

private:
    bool m_deleted;
};

// The data module's own words for a refused write of one of its datasets; an empty text leaves the
// general one.
using ErrorWording = std::function<QString(const DataSet& data, WriteOperation op, fb::ErrorKind kind)>;

// The general words for a refused write; empty where the server's text says it best.
QString generalWording(WriteOperation op, fb::ErrorKind kind);

// The program's own words for something the account's privileges do not allow, from the server's text
// ("no permission for SELECT access to TABLE ..."); empty leaves the general words.
using PermissionWording = std::function<QString(const QString& serverText)>;
void setPermissionWording(PermissionWording wording);
QString permissionWording(const QString& serverText);

// The short text and the detail a user is shown for any failure.
struct UserMessage
{
    QString text;
    QString detail;
};
UserMessage userMessage(const std::exception& error);

// Whether a failure came from a broken link to the server (as the server's error or in the user's words).
bool isConnectionLost(const std::exception& error);

} // namespace ds
