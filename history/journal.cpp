/*
 * Reads the history of changes and brings deleted rows back. Journal selects history rows newest
 * first from the full table or the role-filtered view and turns each into an Entry. The value
 * columns come with the list only when asked for, else one entry at a time through readValues.
 * walk follows a patient's rows across renumberings and earlier restores, and deletedIn,
 * deletedPatients and deletionRun pick from that what can come back. restore and restorePatient
 * check those rows against the tables as they are now, collect a Plan of statements, and run them
 * through put.
 */
#include "history/journal.h"

#include "history/names.h"
#include "history/recordwords.h"
#include "lib/dataset/error.h"
#include "lib/firebird/connection.h"
#include "lib/firebird/win1252.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace history {

namespace {

// What tells who did what to which record; then the values. Long values make every fetched row as long
// as the longest (the client sizes its batches by the columns' declared lengths), and each blob is
// fetched on its own: a list is read without them.
const QString kListColumns = QStringLiteral("ID, MOMENTO, USUARIO, PAPEL, ENDERECO, PROGRAMA, TRANSACAO, "
                                            "TABELA, CHAVE, PACIENTE, ACAO, ORIGEM, RESUMO");
// readValuesOf reads these at fixed offsets from `at`: short before, short after, long before,
// long after.
const QString kValueColumns = QStringLiteral("ANTES, DEPOIS, ANTES_LONGO, DEPOIS_LONGO");

void readValuesOf(Entry& e, const fb::Row& row, int at)
{
    // The long column wins when it is not null, as the triggers use it for values too long for the
    // short one.
    e.before = decodeValues((row.value(at + 2).isNull() ? row.value(at) : row.value(at + 2)).toString());
    e.after = decodeValues((row.value(at + 3).isNull() ? row.value(at + 1) : row.value(at + 3)).toString());
    // Marks the entry so readValues does not fetch it again.
    e.valuesRead = true;
}

// The client's program and address come as the client's system wrote them (UTF-8 on Linux) and are
// kept byte for byte: read them as UTF-8 again where they are.
QString asSent(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        // A character below U+0100 becomes the byte of its code, and any other goes through the
        // Windows-1252 encoder: "Ã©" becomes the bytes C3 A9, which decode as "é".
        if (ch.unicode() < 0x100) {
            bytes.append(char(ch.unicode()));
            continue;
        }
        try {
            bytes.append(fb::encodeWin1252(QString(ch)));
        } catch (const std::exception&) {
            return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    // Bytes that are not valid UTF-8, such as a lone "é" from a Latin-1 text, leave the text as
    // read.
    return utf8.hasError() ? text : decoded;
}

Action actionOf(const QString& code)
{
    if (code.startsWith(u'I'))
        return Action::Insert;
    if (code.startsWith(u'D'))
        return Action::Delete;
    return Action::Update;
}

Entry entryOf(const fb::Row& row)
{
    Entry e;
    e.id = row.value(0).toLongLong();
    e.when = row.value(1).toDateTime();
    e.user = row.value(2).toString().trimmed();
    e.role = row.value(3).toString().trimmed();
    e.address = asSent(row.value(4).toString());
    e.program = asSent(row.value(5).toString());
    e.transaction = row.value(6).toLongLong();
    e.table = row.value(7).toString().trimmed();
    e.key = row.value(8).toString();
    if (!row.value(9).isNull())
        e.patient = row.value(9).toInt();
    e.action = actionOf(row.value(10).toString());
    if (!row.value(11).isNull())
        e.restoredFrom = row.value(11).toLongLong();
    e.summary = decodeValues(row.value(12).toString());
    // A list read without the value columns has 13 columns, so its values stay unread until
    // readValues.
    if (row.size() > 13)
        readValuesOf(e, row, 13);
    return e;
}

QString generatorFor(const QString& table)
{
    // A patient's new number comes from its own generator, every other table's from the shared
    // one.
    return table == u"PACIENTE" ? QStringLiteral("GEN_PACIENTE") : QStringLiteral("GERADOR");
}

// Rows go back parents first: the patient, the rows that refer to it, then the toys of sessions.
int rank(const QString& table)
{
    if (table == u"PACIENTE")
        return 0;
    if (table == u"BRINQUEDO_NA_CONSULTA")
        return 2;
    return 1;
}

bool isToy(const Entry& e)
{
    return e.table == u"BRINQUEDO_NA_CONSULTA";
}

std::optional<QString> textOf(const Values& values, const QString& column)
{
    const Value* v = findValue(values, column);
    // A missing column and a null value both give nullopt.
    return v ? v->text : std::nullopt;
}

} // namespace

QList<FieldChange> changesOf(const Entry& e)
{
    QList<FieldChange> changes;
    for (const Value& v : e.before)
        changes.append({v.column, v.text, std::nullopt});
    // Columns keep the order they first appear in; a column only in `after`, as on an insert, gets
    // a null before.
    for (const Value& v : e.after) {
        auto it = std::find_if(changes.begin(), changes.end(),
                               [&](const FieldChange& c) { return c.column == v.column; });
        if (it != changes.end())
            it->after = v.text;
        else
            changes.append({v.column, std::nullopt, v.text});
    }
    return changes;
}

QString actionWords(const Entry& e)
{
    switch (e.action) {
    case Action::Insert:
        // An insert with ORIGEM set undid a deletion.
        return e.restoredFrom ? QStringLiteral("Brought back") : QStringLiteral("Added");
    case Action::Update:
        return QStringLiteral("Changed");
    case Action::Delete:
        return QStringLiteral("Deleted");
    }
    return {};
}

QString whoWords(const Entry& e)
{
    QString who = e.user;
    // A role named NONE, what the server gives a session with no role, is not shown.
    if (!e.role.isEmpty() && e.role != u"NONE")
        who += QStringLiteral(" (%1)").arg(e.role);
    QStringList where;
    if (!e.address.isEmpty())
        where << e.address;
    if (!e.program.isEmpty())
        where << e.program;
    if (!where.isEmpty())
        who += QStringLiteral(" from ") + where.join(QStringLiteral(", "));
    return who;
}

// ---- reading ------------------------------------------------------------------------------------------

Journal::Journal(fb::Connection& c, bool readsEverything)
    : m_c(&c), m_source(readsEverything ? kTable : kReadableView)
{
}

// m_c points at the owned connection; moving the journal moves the unique_ptr but not the
// connection, so the pointer stays valid.
Journal::Journal(std::unique_ptr<fb::Connection> owned, bool readsEverything)
    : m_owned(std::move(owned)), m_c(m_owned.get()), m_source(readsEverything ? kTable : kReadableView)
{
}

Journal::~Journal() = default;
Journal::Journal(Journal&&) noexcept = default;

QList<Entry> Journal::select(const QString& where, const fb::Params& params, bool values)
{
    QList<Entry> entries;
    const QString columns = values ? kListColumns + QStringLiteral(", ") + kValueColumns : kListColumns;
    // `where` is pasted into the SQL as it stands; every caller here passes fixed text and binds
    // values as parameters.
    const fb::ResultSet rs = m_c->select(
        QStringLiteral("select %1 from %2 where %3 order by ID desc").arg(columns, m_source, where), params);
    entries.reserve(rs.rows.size());
    for (const fb::Row& row : rs.rows)
        entries.append(entryOf(row));
    return entries;
}

QList<Entry> Journal::recordHistory(const QString& table, const QString& key, bool values)
{
    return select(QStringLiteral("TABELA = :T and CHAVE = :K"),
                  {{QStringLiteral("T"), table}, {QStringLiteral("K"), key}}, values);
}

void Journal::readValues(Entry& e)
{
    // Entries read with their values are not fetched again.
    if (e.valuesRead)
        return;
    const fb::Row row =
        m_c->select(QStringLiteral("select %1 from %2 where ID = :I").arg(kValueColumns, m_source),
                    {{QStringLiteral("I"), e.id}})
            .rows.value(0);
    readValuesOf(e, row, 0);
}

// A stretch of a patient's life under one number: its rows below `upto`.
struct Journal::Segment
{
    // The patient number the rows were recorded under.
    int number = 0;
    // Only history rows with a lower ID belong to the segment; the maximum means no bound.
    qint64 upto = std::numeric_limits<qint64>::max();
    bool fromDeletion = false; // starts at the patient's own deletion, which a restore undid
};

QList<Entry> Journal::walk(QList<Segment> segments, bool values)
{
    const fb::SharedReads together(*m_c);
    QList<Entry> all;
    // Each (number, bound) pair is walked once, so renumberings that lead back to each other
    // cannot loop.
    QSet<QPair<int, qint64>> seen;
    while (!segments.isEmpty()) {
        const Segment s = segments.takeFirst();
        if (seen.contains({s.number, s.upto}))
            continue;
        seen.insert({s.number, s.upto});
        QList<Entry> rows = select(QStringLiteral("PACIENTE = :N and ID < :U"),
                                   {{QStringLiteral("N"), s.number}, {QStringLiteral("U"), s.upto}}, values);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Entry& e = rows[i];
            if (e.table == u"PACIENTE" && e.action == Action::Update)
                readValues(e); // a change of the patient's number shows in its values
            // A segment made from a restore has its bound at the deletion's ID + 1, so its first
            // row is that deletion itself, which is kept; the walk then goes on into the patient's
            // life before it.
            if (e.table == u"PACIENTE") {
                // An earlier patient who had this number was deleted here: its rows are not this one's.
                if (e.action == Action::Delete && !(i == 0 && s.fromDeletion))
                    break;
                if (e.action == Action::Insert) {
                    all.append(e);
                    // The insert undid a deletion: the patient's life goes on before it, under the
                    // number it had then, from that deletion back.
                    if (e.restoredFrom) {
                        const QList<Entry> deletion =
                            select(QStringLiteral("ID = :I"), {{QStringLiteral("I"), *e.restoredFrom}});
                        if (!deletion.isEmpty() && deletion.first().patient)
                            segments.append({*deletion.first().patient, *e.restoredFrom + 1, true});
                    }
                    break; // the patient began here
                }
                // An update whose ID before differs from the segment's number moved the patient
                // here. For example, was 12, now 15 adds segment {12, this change's ID}, covering
                // the rows of 12 older than the change.
                if (const std::optional<QString> was = textOf(e.before, QStringLiteral("ID"));
                    was && was->toInt() != s.number)
                    segments.append({was->toInt(), e.id, false}); // renumbered: its life under the old number
            }
            all.append(e);
        }
    }
    // Segments are appended as found, so the rows are sorted again, newest first, and a row
    // reached by two segments is kept once.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.id > b.id; });
    all.erase(
        std::unique(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.id == b.id; }),
        all.end());
    return all;
}

QList<Entry> Journal::patientHistory(int patient, bool values)
{
    return walk({Segment{patient}}, values);
}

const TableShape& Journal::shape(const QString& table)
{
    // A table's shape is read from the catalogue once per journal and kept for later calls.
    auto it = m_shapes.find(table);
    if (it == m_shapes.end())
        it = m_shapes.insert(table, readTable(*m_c, table));
    return *it;
}

QString Journal::keyOf(const QString& table, const std::function<QVariant(const QString&)>& value)
{
    QStringList parts;
    // Key columns in primary-key order, each as the triggers write it, joined by "|": key
    // (BRINQUEDO, CONSULTA) with 4 and 9 gives "4|9"; a null part is left empty.
    for (const QString& column : shape(table).key)
        parts << valueText(value(column)).value_or(QString());
    return parts.join(u'|');
}

QHash<qint64, QString> Journal::recordWordsOf(const QList<Entry>& entries)
{
    // What the inserts and deletes tell of each record, for the changes that name only what changed.
    QHash<QString, Values> whole;
    // For each table and key, the first insert or delete in the list gives what is known of the
    // record.
    for (const Entry& e : entries)
        if (e.action != Action::Update && !whole.contains(e.table + u'\n' + e.key))
            whole.insert(e.table + u'\n' + e.key, e.known());
    QHash<qint64, QString> words;
    for (const Entry& e : entries) {
        // An update starts from its new values. Then the summary and what the record's insert or
        // delete told are added, and a column already there is never replaced.
        Values values = e.action == Action::Update ? e.after : e.known();
        for (const Values& more : {e.summary, whole.value(e.table + u'\n' + e.key)})
            for (const Value& v : more)
                if (!findValue(values, v.column))
                    values.append(v);
        words.insert(e.id, recordWords(e.table, e.key, values));
    }
    return words;
}

// ---- deleted rows -------------------------------------------------------------------------------------

QList<DeletedRecord> Journal::deletedIn(const QList<Entry>& history)
{
    // Deletions already undone, by the ID each restoring insert names in ORIGEM.
    QSet<qint64> back;
    for (const Entry& e : history)
        if (e.restoredFrom)
            back.insert(*e.restoredFrom);
    QList<DeletedRecord> deleted;
    QList<Entry> toys;
    for (const Entry& e : history) {
        // Patient deletions are listed by deletedPatients, not here.
        if (e.action != Action::Delete || e.table == u"PACIENTE" || back.contains(e.id))
            continue;
        if (isToy(e))
            toys.append(e);
        else
            deleted.append({e, {}, {}});
    }
    // The toys a session's deletion took with it go back with the session.
    for (const Entry& toy : toys) {
        const std::optional<QString> session = textOf(toy.before, QStringLiteral("CONSULTA"));
        // A toy joins the session deleted in the same transaction whose key text equals the toy's
        // CONSULTA, such as key "9" and CONSULTA "9".
        auto owner = std::find_if(deleted.begin(), deleted.end(), [&](const DeletedRecord& d) {
            return d.entry.table == u"CONSULTA" && d.entry.transaction == toy.transaction &&
                   d.entry.key == session;
        });
        // A toy with no such session in the list stands on its own.
        if (owner != deleted.end())
            owner->parts.append(toy);
        else
            deleted.append({toy, {}, {}});
    }
    // Newest deletion first, the lone toys appended above included.
    std::sort(deleted.begin(), deleted.end(),
              [](const DeletedRecord& a, const DeletedRecord& b) { return a.entry.id > b.entry.id; });
    for (DeletedRecord& d : deleted) {
        d.words = recordWords(d.entry.table, d.entry.key, d.entry.before);
        // Two toys give " (with 2 toys)", one gives " (with 1 toy)".
        if (!d.parts.isEmpty())
            d.words += d.parts.size() == 1 ? QStringLiteral(" (with 1 toy)")
                                           : QStringLiteral(" (with %1 toys)").arg(d.parts.size());
    }
    return deleted;
}

QList<DeletedRecord> Journal::deletedRecords(int patient)
{
    return deletedIn(patientHistory(patient));
}

QList<DeletedRecord> Journal::deletedPatients()
{
    const fb::SharedReads together(*m_c);
    QSet<qint64> back;
    // A restoring insert of PACIENTE names the deletion it undid, which is then not listed.
    for (const Entry& e :
         select(QStringLiteral("TABELA = 'PACIENTE' and ACAO = 'I' and ORIGEM is not null"), {}))
        back.insert(*e.restoredFrom);
    QList<DeletedRecord> deleted;
    // Read from the whole source, not from one patient's walk, so patients deleted under any
    // number are listed.
    for (const Entry& e : select(QStringLiteral("TABELA = 'PACIENTE' and ACAO = 'D'"), {}))
        if (!back.contains(e.id))
            deleted.append({e, {}, recordWords(e.table, e.key, e.before)});
    return deleted;
}

// The rows deleted with the patient: in its transaction, and in the unbroken run of deletions of its
// rows that led up to it (a patient with rows cannot be deleted, so they go first).
QList<Entry> Journal::deletionRun(const Entry& d)
{
    // The walk starts at the deletion itself, with fromDeletion set, so it goes on into the
    // patient's life under earlier numbers too.
    const QList<Entry> life = walk({Segment{*d.patient, d.id + 1, true}});
    QList<Entry> run;
    bool running = true;
    for (const Entry& e : life) {
        // The deletion itself and anything after it are not part of the run.
        if (e.id >= d.id)
            continue;
        const bool sameTransaction = e.transaction == d.transaction;
        // running turns false at the first entry, newest first, that is not a deletion, and stays
        // so; after that only deletions in the patient's own transaction are taken. With D, D, U,
        // D below the deletion the first two are taken, and the last only if it is in the same
        // transaction.
        running = running && e.action == Action::Delete;
        if ((running || sameTransaction) && e.action == Action::Delete && e.table != u"PACIENTE")
            run.append(e);
    }
    return run;
}

// ---- bringing rows back -------------------------------------------------------------------------------

struct Journal::Plan
{
    QList<fb::Statement> statements;
    QHash<QString, qint64> sessions; // a session's number as deleted: its number now
    // One message for each row that came back under a new number.
    QStringList renumbered;
    QSet<QString> taken; // "TABLE|ID" numbers this plan already uses
};

void Journal::planRow(Plan& plan, const Entry& e, int patient)
{
    const TableShape& t = shape(e.table);
    if (t.columns.isEmpty())
        throw ds::Error(QStringLiteral("The table %1 is no longer in the database.").arg(e.table));
    QVariantMap values;
    // Only columns the table still has and the deleted row recorded are inserted; binary blobs
    // were never kept, and a column added since is left out.
    for (const Column& c : t.columns)
        if (const Value* v = findValue(e.before, c.name); v && c.kind != ColumnKind::Skipped)
            values.insert(c.name, typedValue(v->text, c.kind));
    // The row goes under the patient number given, which may not be the one it was deleted under.
    if (t.name == u"PACIENTE")
        values.insert(QStringLiteral("ID"), patient);
    else if (t.has(QStringLiteral("PACIENTE")))
        values.insert(QStringLiteral("PACIENTE"), patient);

    const auto count = [&](const QString& sql, const fb::Params& params) {
        return m_c->select(sql, params).rows.value(0).value(0).toLongLong();
    };
    const QString words = recordWords(e.table, e.key, e.before);
    if (isToy(e)) {
        const QString session = values.value(QStringLiteral("CONSULTA")).toString();
        // A toy whose session came back earlier in this plan follows the session's number there;
        // otherwise that session must exist now under this patient.
        if (plan.sessions.contains(session))
            values.insert(QStringLiteral("CONSULTA"), plan.sessions.value(session));
        else if (count(QStringLiteral("select count(*) from CONSULTA where ID = :C and PACIENTE = :P"),
                       {{QStringLiteral("C"), values.value(QStringLiteral("CONSULTA"))},
                        {QStringLiteral("P"), patient}}) == 0)
            throw ds::Error(
                QStringLiteral("The session of this toy is not one of this patient's sessions now: "
                               "bring the session back first."));
        if (count(QStringLiteral(
                      "select count(*) from BRINQUEDO_NA_CONSULTA where BRINQUEDO = :B and CONSULTA = :C"),
                  {{QStringLiteral("B"), values.value(QStringLiteral("BRINQUEDO"))},
                   {QStringLiteral("C"), values.value(QStringLiteral("CONSULTA"))}}) > 0)
            return; // recorded again since
    } else if (t.key == QStringList{QStringLiteral("ID")} && t.name != u"PACIENTE") {
        // A table keyed by ID alone keeps its number while it is free, else takes generator
        // numbers until one is free both in the table and in this plan.
        const qint64 own = values.value(QStringLiteral("ID")).toLongLong();
        qint64 number = own;
        const auto inUse = [&](qint64 n) {
            // Nothing in the plan has run yet, so numbers it already uses are only in plan.taken,
            // not in the table.
            return plan.taken.contains(t.name + u'|' + QString::number(n)) ||
                   count(QStringLiteral("select count(*) from %1 where ID = :ID").arg(t.name),
                         {{QStringLiteral("ID"), n}}) > 0;
        };
        while (inUse(number))
            number = m_c->nextValue(generatorFor(t.name));
        if (number != own)
            plan.renumbered << QStringLiteral("%1 came back as number %2: its own number %3 is in use.")
                                   .arg(words)
                                   .arg(number)
                                   .arg(own);
        plan.taken.insert(t.name + u'|' + QString::number(number));
        values.insert(QStringLiteral("ID"), number);
        // Kept by the old number as text, the form the toy's CONSULTA takes when its session is
        // looked up above.
        if (t.name == u"CONSULTA")
            plan.sessions.insert(QString::number(own), number);
    } else if (t.name != u"PACIENTE") {
        // Any other key must be free now: a row recorded since with the same key stops the restore
        // instead of being overwritten.
        QStringList where;
        fb::Params params;
        for (const QString& k : t.key) {
            where << QStringLiteral("%1 = :%1").arg(k);
            params.set(k, values.value(k));
        }
        // A table with no primary key is not checked.
        if (!where.isEmpty() && count(QStringLiteral("select count(*) from %1 where %2")
                                          .arg(t.name, where.join(QStringLiteral(" and "))),
                                      params) > 0)
            throw ds::Error(
                QStringLiteral("%1 cannot come back: the patient has one recorded now. Delete that "
                               "one first to bring this one back.")
                    .arg(words));
    }

    // The insert's history row names the deletion it undoes.
    plan.statements.append(
        {QStringLiteral("EXECUTE BLOCK (ORIGEM BIGINT = :ORIGEM) AS DECLARE X INTEGER; BEGIN "
                        "X = RDB$SET_CONTEXT('USER_TRANSACTION', '%1', ORIGEM); END")
             .arg(kRestoreContext),
         {{QStringLiteral("ORIGEM"), e.id}}});
    // QVariantMap keeps its keys sorted, so the columns go in name order, each bound to the
    // parameter of its name.
    QStringList columns, params;
    fb::Params insert;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        params << u':' + it.key();
        insert.set(it.key(), it.value());
    }
    plan.statements.append({QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(t.name, columns.join(u", "), params.join(u", ")),
                            insert});
}

QString Journal::put(Plan& plan)
{
    // A plan can be empty, as when the one row to come back is a toy recorded again since; then
    // nothing runs.
    if (!plan.statements.isEmpty())
        m_c->executeTogether(plan.statements);
    return plan.renumbered.join(u' ');
}

Restored Journal::restore(qint64 deletion, int patient)
{
    const QList<Entry> history = patientHistory(patient);
    const QList<DeletedRecord> deleted = deletedIn(history);
    const auto it = std::find_if(deleted.cbegin(), deleted.cend(),
                                 [&](const DeletedRecord& d) { return d.entry.id == deletion; });
    // The deletion must be one of this patient's not yet undone; the message tells an already
    // restored record from one that is not the patient's.
    if (it == deleted.cend()) {
        const bool back = std::any_of(history.cbegin(), history.cend(),
                                      [&](const Entry& e) { return e.restoredFrom == deletion; });
        throw ds::Error(back ? QStringLiteral("This record was already brought back.")
                             : QStringLiteral("This deleted record is not one of this patient's."));
    }
    // Rows come back only under a patient that exists now.
    if (m_c->select(QStringLiteral("select count(*) from PACIENTE where ID = :P"),
                    {{QStringLiteral("P"), patient}})
            .rows.value(0)
            .value(0)
            .toLongLong() == 0)
        throw ds::Error(QStringLiteral("Patient number %1 is no longer in the database.").arg(patient));
    Plan plan;
    // The record goes first and its toys after, so a session's new number is known when its toys
    // are planned.
    planRow(plan, it->entry, patient);
    for (const Entry& toy : it->parts)
        planRow(plan, toy, patient);
    const QString renumbered = put(plan);
    Restored r{QStringLiteral("%1 brought back.").arg(it->words), patient};
    if (!renumbered.isEmpty())
        r.message += u' ' + renumbered;
    return r;
}

Restored Journal::restorePatient(qint64 deletion)
{
    const QList<Entry> found = select(QStringLiteral("ID = :I and TABELA = 'PACIENTE' and ACAO = 'D'"),
                                      {{QStringLiteral("I"), deletion}});
    // A deletion that recorded no patient number cannot be brought back.
    if (found.isEmpty() || !found.first().patient)
        throw ds::Error(QStringLiteral("There is no such deleted patient."));
    const Entry& d = found.first();
    const QList<DeletedRecord> still = deletedPatients();
    // Only a deletion that no restoring insert has undone yet may be undone.
    if (std::none_of(still.cbegin(), still.cend(),
                     [&](const DeletedRecord& r) { return r.entry.id == deletion; }))
        throw ds::Error(QStringLiteral("This patient was already brought back."));
    int number = *d.patient;
    const auto taken = [&](int n) {
        return m_c->select(QStringLiteral("select count(*) from PACIENTE where ID = :P"),
                           {{QStringLiteral("P"), n}})
                   .rows.value(0)
                   .value(0)
                   .toLongLong() > 0;
    };
    // The old number is kept when free; else generator numbers are drawn until one is free and
    // above zero.
    while (taken(number) || number <= 0)
        number = int(m_c->nextValue(generatorFor(d.table)));
    QList<Entry> rows = deletionRun(d);
    // Parents first by rank, and within a rank in the order the rows were recorded, so a session
    // is inserted before its toys.
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) {
        return rank(a.table) != rank(b.table) ? rank(a.table) < rank(b.table) : a.id < b.id;
    });
    Plan plan;
    // The patient's deletion row goes first, so the patient exists before the rows that refer to
    // it.
    planRow(plan, d, number);
    for (const Entry& e : rows)
        planRow(plan, e, number);
    const QString renumbered = put(plan);
    const QString words = recordWords(d.table, d.key, d.before);
    Restored r{rows.isEmpty() ? QStringLiteral("%1 brought back.").arg(words)
                              : QStringLiteral("%1 brought back with %2 of the records deleted with it.")
                                    .arg(words)
                                    .arg(rows.size()),
               number};
    if (number != *d.patient)
        r.message += QStringLiteral(" The patient came back as number %1: number %2 is in use.")
                         .arg(number)
                         .arg(*d.patient);
    if (!renumbered.isEmpty())
        r.message += u' ' + renumbered;
    return r;
}

} // namespace history
