/*
 * Turns any exception into the short text and detail a user is shown, and tells whether a failure
 * was a lost server connection. Program errors (ds::Error and its subclasses) already carry user
 * words and pass through unchanged. Raw server errors (fb::Error) get words from two sources in
 * turn: the program's permission wording for a refused privilege, then the general wording by
 * error kind. The permission wording is a callback kept in one shared static, installed by
 * setPermissionWording and consulted by every later userMessage call.
 */
#include "lib/dataset/dberror.h"

namespace ds {

namespace {

// A function-local static, so the callback is created on first use and shared by the setter and
// the reader; it starts empty until setPermissionWording is called.
PermissionWording& permissionWords()
{
    static PermissionWording wording;
    return wording;
}

} // namespace

void setPermissionWording(PermissionWording wording)
{
    permissionWords() = std::move(wording);
}

QString permissionWording(const QString& serverText)
{
    // With no callback installed the result is empty text, which userMessage reads as "use the
    // general words instead".
    return permissionWords() ? permissionWords()(serverText) : QString();
}

QString generalWording(WriteOperation op, fb::ErrorKind kind)
{
    switch (kind) {
    case fb::ErrorKind::DuplicateKey:
        return QStringLiteral("This number is already in use by another record.");
    case fb::ErrorKind::StillReferenced:
        // The same server kind reads differently by operation: on a delete the row itself is still
        // referenced, while on an insert or change its number is what other rows point at.
        return op == WriteOperation::Delete
                   ? QStringLiteral("This record is still used by other records: remove those first.")
                   : QStringLiteral("Other records use this number: it cannot be changed.");
    case fb::ErrorKind::MissingReference:
        return QStringLiteral("This record refers to a record that no longer exists.");
    case fb::ErrorKind::TooLong:
        return QStringLiteral("A text is too long for its field.");
    case fb::ErrorKind::RequiredMissing:
        return QStringLiteral("A field that must have a value is empty.");
    case fb::ErrorKind::ConnectionLost:
        return QStringLiteral("The connection to the database server was lost.");
    case fb::ErrorKind::LoginRefused:
        return QStringLiteral("The database server refused the user name or password.");
    case fb::ErrorKind::NoPermission:
        return QStringLiteral("Your account may not do this.");
    case fb::ErrorKind::NotEncrypted:
        return QStringLiteral("The database server would not encrypt the connection, so Ludora did not "
                              "connect: clinical data never cross the network in the clear.");
    case fb::ErrorKind::Conflict:
        return QStringLiteral("Another workstation was changing the same data at that moment: try again.");
    // Other has no general words: the empty result makes userMessage show the server's own text as
    // the message, with no detail.
    case fb::ErrorKind::Other:
        break;
    }
    return {};
}

UserMessage userMessage(const std::exception& error)
{
    // DatabaseError, NotPermitted and ConflictError derive from Error, so they all take this path
    // with their stored message and detail.
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return {e->message(), e->detail()};
    if (const auto* e = dynamic_cast<const fb::Error*>(&error)) {
        // Only a NoPermission error asks the permission wording; every other kind, or an empty
        // answer, falls to the general words. Modify is used because no operation is known here.
        QString words =
            e->kind() == fb::ErrorKind::NoPermission ? permissionWording(e->message()) : QString();
        if (words.isEmpty())
            words = generalWording(WriteOperation::Modify, e->kind());
        // When program words were found, the server's text moves to the detail so it stays
        // visible.
        if (!words.isEmpty())
            return {words, e->message()};
        return {e->message(), {}};
    }
    // Any other exception shows its what() text, read as UTF-8, with no detail.
    return {QString::fromUtf8(error.what()), {}};
}

bool isConnectionLost(const std::exception& error)
{
    // DatabaseError derives from ds::Error, not fb::Error, so the wrapped kind must be tested
    // separately from a raw server error.
    if (const auto* e = dynamic_cast<const DatabaseError*>(&error))
        return e->kind() == fb::ErrorKind::ConnectionLost;
    if (const auto* e = dynamic_cast<const fb::Error*>(&error))
        return e->kind() == fb::ErrorKind::ConnectionLost;
    return false;
}

} // namespace ds
