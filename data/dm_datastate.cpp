// The data module's cheap look at whether the data changed: the start-up's backup offer compares it
// with the look taken when the last verified backup was made.
#include "data/dmodule.h"

#include "lib/firebird/connection.h"

Tdm::DataState Tdm::ReadDataState()
{
    // Every row version carries the transaction that wrote it: a change raises a table's highest one,
    // a removal lowers its count.
    QStringList parts;
    for (const QString& table : kTables)
        parts << QStringLiteral("select '%1', count(*), coalesce(max(RDB$RECORD_VERSION), 0) from %1")
                     .arg(table);
    // An administrator's role may not read every table itself: the look is taken with the rights of
    // the server's administrator, as the backup reads them.
    std::unique_ptr<fb::Connection> administrator;
    if (m_session.administrator() && !m_session.serverAdministrator())
        administrator = AdministratorConnection();
    fb::Connection& c = administrator ? *administrator : ZConnection1.connection();
    DataState state;
    QStringList fingerprint;
    for (const fb::Row& row : c.select(parts.join(QStringLiteral(" union all "))).rows) {
        const QString table = row.value(0).toString().trimmed();
        const qint64 rows = row.value(1).toLongLong();
        if (table == QLatin1String("PACIENTE"))
            state.patients = rows;
        fingerprint << QStringLiteral("%1:%2:%3").arg(table).arg(rows).arg(row.value(2).toLongLong());
    }
    fingerprint.sort();
    state.fingerprint = fingerprint.join(QLatin1Char(' '));
    return state;
}
