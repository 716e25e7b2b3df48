/*
 * Builds the database layer's exception and sorts it into an ErrorKind by testing its server codes
 * against fixed groups.
 */
#include "lib/firebird/error.h"

#include <ibase.h>

#include <algorithm>

namespace fb {

// m_utf8 is made from m_message, so m_message must stay declared before it; the copy lets what()
// hand out a pointer that lives as long as the error.
Error::Error(QString message, int sqlCode, QVector<qint64> gdsCodes)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_sqlCode(sqlCode),
      m_gdsCodes(std::move(gdsCodes))
{
}

ErrorKind Error::kind() const noexcept
{
    // True when any of the given codes is among this error's codes.
    const auto any = [this](std::initializer_list<qint64> codes) {
        return std::any_of(codes.begin(), codes.end(), [this](qint64 c) { return hasGdsCode(c); });
    };
    // Tests run in this order and the first match wins: an error holding both a network code and a
    // conflict code counts as ConnectionLost.
    if (any({isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
             isc_att_shutdown, isc_shutdown, isc_net_server_shutdown, isc_bad_db_handle}))
        return ErrorKind::ConnectionLost;
    if (hasGdsCode(isc_login))
        return ErrorKind::LoginRefused;
    if (hasGdsCode(isc_no_priv))
        return ErrorKind::NoPermission;
    if (any({isc_wirecrypt_incompatible, isc_miss_wirecrypt}))
        return ErrorKind::NotEncrypted;
    if (any({isc_update_conflict, isc_deadlock, isc_lock_conflict}))
        return ErrorKind::Conflict;
    if (hasGdsCode(isc_foreign_key_references_present))
        return ErrorKind::StillReferenced;
    if (hasGdsCode(isc_foreign_key_target_doesnt_exist))
        return ErrorKind::MissingReference;
    if (any({isc_unique_key_violation, isc_no_dup}))
        return ErrorKind::DuplicateKey;
    if (hasGdsCode(isc_string_truncation))
        return ErrorKind::TooLong;
    if (hasGdsCode(isc_not_valid))
        return ErrorKind::RequiredMissing;
    return ErrorKind::Other;
}

} // namespace fb
