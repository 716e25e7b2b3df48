/*
 * Checks and builds what the history of changes needs: a sequence, the history table with two
 * indexes, and an exception with a guard trigger that refuses any update or delete of that table.
 * It also needs a view filtered by the current role's read privileges, and a trigger with its
 * grants on every other table. lookAround reads the catalogue once into a Present snapshot;
 * historyUpToDate compares the snapshot with what this code would create, and ensureHistory
 * creates only the missing parts. Table triggers are compared by source text, so any change to the
 * generated body makes every table's trigger count as unfit.
 */
#include "history/historyschema.h"

#include "history/catalogue.h"
#include "history/names.h"
#include "history/triggersql.h"
#include "lib/firebird/connection.h"

#include <QHash>
#include <QSet>

namespace history {

namespace {

constexpr int kTriggerGrantee = 2; // RDB$USER_TYPE of a trigger

QStringList tableStatements()
{
    // Run in this order: each index needs the table made first.
    return {
        QStringLiteral("CREATE TABLE %1 ("
                       "ID BIGINT NOT NULL, "
                       "MOMENTO TIMESTAMP NOT NULL, "   // the server's time
                       "USUARIO VARCHAR(63) NOT NULL, " // CURRENT_USER
                       "PAPEL VARCHAR(63), "            // CURRENT_ROLE
                       "ENDERECO VARCHAR(255), "        // the client's address
                       "PROGRAMA VARCHAR(255), "        // the client's program
                       "TRANSACAO BIGINT NOT NULL, "
                       "TABELA VARCHAR(31) NOT NULL, "
                       "CHAVE VARCHAR(100) NOT NULL, " // the row's key as text, parts joined by '|'
                       "PACIENTE INTEGER, "            // the patient the row belongs to
                       "ACAO CHAR(1) NOT NULL, "       // I, U or D
                       "ORIGEM BIGINT, "               // an insert that brought back the row deleted there
                       "RESUMO VARCHAR(250), "         // the values that tell what the record is
                       "ANTES VARCHAR(8000), "         // the values, as text while they fit
                       "DEPOIS VARCHAR(8000), "
                       "ANTES_LONGO BLOB SUB_TYPE TEXT, " // else here (a long memo)
                       "DEPOIS_LONGO BLOB SUB_TYPE TEXT, "
                       "CONSTRAINT PK_%1 PRIMARY KEY (ID))")
            .arg(kTable),
        QStringLiteral("CREATE INDEX IX_%1_PACIENTE ON %1 (PACIENTE)").arg(kTable),
        QStringLiteral("CREATE INDEX IX_%1_REGISTRO ON %1 (TABELA, CHAVE)").arg(kTable),
    };
}

QString guardStatement()
{
    // The trigger raises the exception of the same name, which ensureHistory therefore creates
    // before it.
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS "
                          "BEGIN EXCEPTION %1; END")
        .arg(kGuardTrigger, kTable);
}

// A role reads the history of the tables it may read itself.
QString viewStatement()
{
    return QStringLiteral(
               "CREATE VIEW %1 AS SELECT A.ID, A.MOMENTO, A.USUARIO, A.PAPEL, A.ENDERECO, A.PROGRAMA, "
               "A.TRANSACAO, A.TABELA, A.CHAVE, A.PACIENTE, A.ACAO, A.ORIGEM, A.RESUMO, A.ANTES, A.DEPOIS, "
               "A.ANTES_LONGO, "
               "A.DEPOIS_LONGO FROM %2 A "
               "WHERE EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = CURRENT_ROLE AND "
               "P.RDB$USER_TYPE = 13 AND P.RDB$PRIVILEGE = 'S' AND P.RDB$RELATION_NAME = A.TABELA)")
        .arg(kReadableView, kTable);
}

// Which history objects exist, read once so every later decision uses the same reading of the
// catalogue.
struct Present
{
    bool generator = false;
    bool table = false;
    bool view = false;
    bool exception = false;
    QHash<QString, QString> triggers; // name: source, of the active ones
    QSet<QString> grants;             // "TRIGGER|OBJECT|LETTER"
};

QString normalized(QString source)
{
    // Applied to the stored source and to the generated body alike, so line endings and outer
    // blanks never make a trigger count as changed.
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return source.trimmed();
}

Present lookAround(fb::Connection& c)
{
    const fb::SharedReads together(c);
    Present p;
    // RDB$DATABASE has one row, so the four counts come back as one row in one round trip.
    const fb::Row objects =
        c.select(QStringLiteral("select (select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = :G), "
                                "(select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :T), "
                                "(select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :V), "
                                "(select count(*) from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = :E) "
                                "from RDB$DATABASE"),
                 {{QStringLiteral("G"), kGenerator},
                  {QStringLiteral("T"), kTable},
                  {QStringLiteral("V"), kReadableView},
                  {QStringLiteral("E"), kGuardTrigger}})
            .rows.value(0);
    p.generator = objects.value(0).toInt() > 0;
    p.table = objects.value(1).toInt() > 0;
    p.view = objects.value(2).toInt() > 0;
    p.exception = objects.value(3).toInt() > 0;
    // Inactive triggers are left out, so a disabled table trigger fails triggerFits and is made
    // again, and a disabled guard is created again.
    for (const fb::Row& row :
         c.select(QStringLiteral("select trim(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE from RDB$TRIGGERS where "
                                 "(RDB$TRIGGER_NAME starting with 'AUD_' or RDB$TRIGGER_NAME = :G) and "
                                 "coalesce(RDB$TRIGGER_INACTIVE, 0) = 0"),
                  {{QStringLiteral("G"), kGuardTrigger}})
             .rows)
        p.triggers.insert(row.value(0).toString(), normalized(row.value(1).toString()));
    // Grants held by triggers, keyed "TRIGGER|OBJECT|LETTER" as missingGrants looks them up.
    for (const fb::Row& row : c.select(QStringLiteral("select trim(RDB$USER), trim(RDB$RELATION_NAME), "
                                                      "trim(RDB$PRIVILEGE) from RDB$USER_PRIVILEGES where "
                                                      "RDB$USER_TYPE = %1 and RDB$USER starting with 'AUD_'")
                                           .arg(kTriggerGrantee))
                                  .rows)
        p.grants.insert(row.value(0).toString() + u'|' + row.value(1).toString() + u'|' +
                        row.value(2).toString());
    return p;
}

bool triggerFits(const Present& p, const TableShape& t)
{
    return p.triggers.value(triggerName(t.name)) == normalized(triggerBody(t));
}

QList<TriggerGrant> missingGrants(const Present& p, const TableShape& t)
{
    QList<TriggerGrant> missing;
    // Every grant the table's trigger needs and the snapshot does not show is returned, with its
    // own statement.
    for (const TriggerGrant& g : triggerGrants(t))
        if (!p.grants.contains(triggerName(t.name) + u'|' + g.object + u'|' + g.privilege))
            missing << g;
    return missing;
}

} // namespace

bool historyUpToDate(fb::Connection& c)
{
    const Present p = lookAround(c);
    // The guard trigger is checked for presence only, not for its text.
    if (!p.generator || !p.table || !p.view || !p.exception || !p.triggers.contains(kGuardTrigger))
        return false;
    // readTables leaves out the history table, so only the other tables need a fitting trigger.
    for (const TableShape& t : readTables(c))
        if (!triggerFits(p, t) || !missingGrants(p, t).isEmpty())
            return false;
    return true;
}

void ensureHistory(fb::Connection& c)
{
    const Present p = lookAround(c);
    // Names below come from the program and the catalogue, never from outside.
    if (!p.generator)
        c.execute(QStringLiteral("CREATE SEQUENCE %1").arg(kGenerator));
    // The sequence comes first, then the table; the exception goes before the guard that raises
    // it, and the view after the table it reads.
    if (!p.table)
        for (const QString& statement : tableStatements())
            c.execute(statement);
    if (!p.exception)
        c.execute(QStringLiteral("CREATE EXCEPTION %1 'The history of changes cannot be changed or deleted.'")
                      .arg(kGuardTrigger));
    if (!p.triggers.contains(kGuardTrigger))
        c.execute(guardStatement());
    if (!p.view)
        c.execute(viewStatement());
    // Grants are checked even when the trigger fits, so a revoked grant is given again without
    // remaking the trigger.
    for (const TableShape& t : readTables(c)) {
        if (!triggerFits(p, t))
            c.execute(triggerStatement(t));
        for (const TriggerGrant& g : missingGrants(p, t))
            c.execute(g.statement);
    }
}

} // namespace history
