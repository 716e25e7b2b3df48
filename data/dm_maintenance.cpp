// The data module's part in backup and restore: counting rows to check a backup against the data,
// looking at a restored copy, and making sure nobody else is attached before the data are replaced.
#include "data/dmodule.h"

#include "lib/firebird/connection.h"

namespace {

const QString kUserTablesSql = QStringLiteral(
    "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
    "RDB$VIEW_BLR is null order by RDB$RELATION_NAME");

// Table names come from the database's own catalogue, never from outside; quoted all the same.
QString quotedName(const QString& table)
{
    return QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

Tdm::RowCounts countRows(fb::Connection& c)
{
    Tdm::RowCounts counts;
    for (const fb::Row& row : c.select(kUserTablesSql).rows) {
        const QString table = row.value(0).toString();
        counts.insert(table, c.select(QStringLiteral("select count(*) from ") + quotedName(table))
                                 .rows.value(0)
                                 .value(0)
                                 .toLongLong());
    }
    return counts;
}

} // namespace

const QStringList Tdm::kTables = {
    QStringLiteral("CARATER"),
    QStringLiteral("TERAPEUTA"),
    QStringLiteral("BRINQUEDO"),
    QStringLiteral("ESCOLA"),
    QStringLiteral("INSTRUCAO"),
    QStringLiteral("TIPO_ORIENTACAO"),
    QStringLiteral("PACIENTE"),
    QStringLiteral("PAIS"),
    QStringLiteral("IRMAO"),
    QStringLiteral("CONSULTA"),
    QStringLiteral("BRINQUEDO_NA_CONSULTA"),
    QStringLiteral("REAVALIACAO"),
    QStringLiteral("INDICACAO"),
    QStringLiteral("ORIENTACAO"),
    QStringLiteral("HISTORICO"),
};

Tdm::RowCounts Tdm::CountRows()
{
    return CountRowsOf(databaseFile());
}

Tdm::RowCounts Tdm::CountRowsOf(const QString& file)
{
    fb::Connection c;
    c.attach(OnServer(file), AdministratorLogin());
    return countRows(c);
}

bool Tdm::DatabaseOnline(const QString& file)
{
    fb::Connection c;
    c.attach(OnServer(file), AdministratorLogin());
    const fb::ResultSet rs = c.select(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE"));
    return rs.rows.value(0).value(0).toLongLong() == 0;
}

int Tdm::OtherAttachments()
{
    fb::Connection c;
    c.attach(OnServer(databaseFile()), AdministratorLogin());
    // Our own probe is the current connection; the server's own workers carry the system flag.
    const fb::ResultSet rs = c.select(QStringLiteral(
        "select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection and "
        "coalesce(MON$SYSTEM_FLAG, 0) = 0"));
    const int others = int(rs.rows.value(0).value(0).toLongLong());
    return others - (Connected() ? 1 : 0);
}

void Tdm::DropDatabaseFile(const QString& file)
{
    fb::Connection::dropDatabase(OnServer(file), AdministratorLogin());
}

QString Tdm::OnServer(const QString& file) const
{
    return databaseHost() + QLatin1Char(':') + file;
}
