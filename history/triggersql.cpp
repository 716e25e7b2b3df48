#include "history/triggersql.h"

#include "history/names.h"

#include <QStringList>

namespace history {

namespace {

constexpr int kLengthDigits = 6;
// Values are kept as text up to this many characters (cheap to write and to read back in bulk); a row
// whose values are longer (a long memo) keeps them in a blob instead.
constexpr int kTextRoom = 8000;
constexpr int kSummaryRoom = 250;

// The column's value as text, of `row` (NEW or OLD).
QString textOf(const QString& row, const Column& c)
{
    const QString value = row + u'.' + c.name;
    switch (c.kind) {
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return value;
    case ColumnKind::Integer:
        return QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(value);
    case ColumnKind::Date:
        return QStringLiteral("CAST(%1 AS VARCHAR(10))").arg(value);
    case ColumnKind::Time:
        return QStringLiteral("CAST(%1 AS VARCHAR(13))").arg(value);
    case ColumnKind::Timestamp:
        return QStringLiteral("CAST(%1 AS VARCHAR(24))").arg(value);
    case ColumnKind::Other:
    case ColumnKind::Skipped:
        break;
    }
    return QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(value);
}

int widthOf(const Column& c)
{
    switch (c.kind) {
    case ColumnKind::Text:
        return c.length;
    case ColumnKind::Integer:
        return 20;
    case ColumnKind::Date:
        return 10;
    case ColumnKind::Time:
        return 13;
    case ColumnKind::Timestamp:
        return 24;
    default:
        return 40;
    }
}

bool kept(const Column& c)
{
    return c.kind != ColumnKind::Skipped;
}

// "NAME LENGTH:VALUE\n", or "NAME -\n" for a null.
QString line(const QString& row, const Column& c)
{
    const QString text = textOf(row, c);
    return QStringLiteral("'%1 ' || COALESCE(CHAR_LENGTH(%2) || ':' || %2, '-') || ASCII_CHAR(10)")
        .arg(c.name, text);
}

// The line, or nothing for a null.
QString lineWhenSet(const QString& row, const Column& c)
{
    const QString text = textOf(row, c);
    return QStringLiteral("IIF(%1.%2 IS NULL, '', '%2 ' || CHAR_LENGTH(%3) || ':' || %3 || ASCII_CHAR(10))")
        .arg(row, c.name, text);
}

QString keyOf(const QString& row, const TableShape& t)
{
    QStringList parts;
    for (const QString& k : t.key)
        if (const Column* c = t.column(k))
            parts << textOf(row, *c);
    return parts.isEmpty() ? QStringLiteral("''") : parts.join(QStringLiteral(" || '|' || "));
}

int keyWidth(const TableShape& t)
{
    int width = 1;
    for (const QString& k : t.key)
        if (const Column* c = t.column(k))
            width += widthOf(*c) + 1;
    return width;
}

// The patient a row belongs to: the patient's own number, the row's PACIENTE, or the patient of the
// session a row refers to. A session's toys go with a deleted session after it: the session's own
// history row (written first) then tells whose it was.
QString patientOf(const QString& row, const TableShape& t)
{
    if (t.name == u"PACIENTE" && t.has(QStringLiteral("ID")))
        return row + QStringLiteral(".ID");
    if (t.has(QStringLiteral("PACIENTE")))
        return row + QStringLiteral(".PACIENTE");
    if (t.has(QStringLiteral("CONSULTA")))
        return QStringLiteral("COALESCE((SELECT C.PACIENTE FROM CONSULTA C WHERE C.ID = %1.CONSULTA), "
                              "(SELECT FIRST 1 H.PACIENTE FROM %2 H WHERE H.TABELA = 'CONSULTA' AND "
                              "H.CHAVE = CAST(%1.CONSULTA AS VARCHAR(20)) ORDER BY H.ID DESC))")
            .arg(row, kTable);
    return QStringLiteral("NULL");
}

bool readsSessions(const TableShape& t)
{
    return t.name != u"PACIENTE" && !t.has(QStringLiteral("PACIENTE")) && t.has(QStringLiteral("CONSULTA"));
}

// A memo's line kept in the text: "NAME LENGTH:VALUE\n", or "NAME -\n".
QString memoTextLine(const QString& row, const Column& c)
{
    return QStringLiteral(
               "'%1 ' || COALESCE(CHAR_LENGTH(%2.%1) || ':' || CAST(%2.%1 AS VARCHAR(%3)), '-') || "
               "ASCII_CHAR(10)")
        .arg(c.name, row)
        .arg(kTextRoom);
}

// Appends a memo's line to the text `text` while it has room and nothing went to the blob yet, else to
// the blob `blob`, which then starts with the text.
QStringList appendMemo(const QString& row, const Column& c, const QString& text, const QString& blob)
{
    return {QStringLiteral(
                "      IF (%1 IS NULL AND COALESCE(CHAR_LENGTH(%2.%3), 0) + COALESCE(CHAR_LENGTH(%4), 0) + "
                "%5 <= %6) THEN")
                .arg(blob, row, c.name, text)
                .arg(int(c.name.size()) + kLengthDigits + 3)
                .arg(kTextRoom),
            QStringLiteral("        %1 = COALESCE(%1, '') || %2;").arg(text, memoTextLine(row, c)),
            QStringLiteral("      ELSE"),
            QStringLiteral("        %1 = COALESCE(%1, %2, '') || %3;").arg(blob, text, line(row, c))};
}

// The values that tell what the record is (its date, its name, a lookup's text), whatever changed: read
// with the list of a history, whose values are read only when shown.
QString summaryOf(const QString& row, const TableShape& t)
{
    static const QStringList telling{QStringLiteral("DATA"),      QStringLiteral("NOME"),
                                     QStringLiteral("TIPO"),      QStringLiteral("CARATER"),
                                     QStringLiteral("BRINQUEDO"), QStringLiteral("DESCRICAO")};
    QStringList parts;
    for (const Column& c : t.columns)
        if (telling.contains(c.name) &&
            (c.kind == ColumnKind::Text || c.kind == ColumnKind::Date || c.kind == ColumnKind::Integer))
            parts << lineWhenSet(row, c);
    return parts.isEmpty() ? QStringLiteral("NULL")
                           : QStringLiteral("SUBSTRING(%1 FROM 1 FOR %2)")
                                 .arg(parts.join(QStringLiteral(" || ")))
                                 .arg(kSummaryRoom);
}

// The whole row of an insert (NEW into D) or a delete (OLD into A).
QStringList wholeRow(const TableShape& t, const QString& row, const QString& text, const QString& memos)
{
    QStringList lines, scalars;
    for (const Column& c : t.columns)
        if (kept(c) && c.kind != ColumnKind::Memo)
            scalars << lineWhenSet(row, c);
    lines << QStringLiteral("    K = %1;").arg(keyOf(row, t));
    lines << QStringLiteral("    P = %1;").arg(patientOf(row, t));
    lines << QStringLiteral("    R = %1;").arg(summaryOf(row, t));
    lines << QStringLiteral("    %1 = '' || %2;")
                 .arg(text, scalars.isEmpty() ? QStringLiteral("''") : scalars.join(QStringLiteral(" || ")));
    for (const Column& c : t.columns)
        if (c.kind == ColumnKind::Memo) {
            lines << QStringLiteral("    IF (%1.%2 IS NOT NULL) THEN").arg(row, c.name);
            lines << QStringLiteral("    BEGIN");
            lines << appendMemo(row, c, text, memos);
            lines << QStringLiteral("    END");
        }
    return lines;
}

} // namespace

QString triggerBody(const TableShape& t)
{
    int width = kTextRoom;
    for (const Column& c : t.columns)
        if (kept(c) && c.kind != ColumnKind::Memo)
            width += int(c.name.size()) + kLengthDigits + 3 + widthOf(c);
    width = std::min(width, 32000);

    QStringList b;
    b << QStringLiteral("AS");
    b << QStringLiteral("DECLARE A VARCHAR(%1);").arg(width);
    b << QStringLiteral("DECLARE D VARCHAR(%1);").arg(width);
    b << QStringLiteral("DECLARE BA BLOB SUB_TYPE TEXT;");
    b << QStringLiteral("DECLARE BD BLOB SUB_TYPE TEXT;");
    b << QStringLiteral("DECLARE K VARCHAR(%1);").arg(keyWidth(t));
    b << QStringLiteral("DECLARE P INTEGER;");
    b << QStringLiteral("DECLARE R VARCHAR(%1);").arg(kSummaryRoom);
    b << QStringLiteral("BEGIN");
    b << QStringLiteral("  IF (INSERTING) THEN");
    b << QStringLiteral("  BEGIN");
    b << wholeRow(t, QStringLiteral("NEW"), QStringLiteral("D"), QStringLiteral("BD"));
    b << QStringLiteral("  END");
    b << QStringLiteral("  ELSE IF (DELETING) THEN");
    b << QStringLiteral("  BEGIN");
    b << wholeRow(t, QStringLiteral("OLD"), QStringLiteral("A"), QStringLiteral("BA"));
    b << QStringLiteral("  END");
    b << QStringLiteral("  ELSE");
    b << QStringLiteral("  BEGIN");
    b << QStringLiteral("    K = %1;").arg(keyOf(QStringLiteral("NEW"), t));
    b << QStringLiteral("    P = %1;").arg(patientOf(QStringLiteral("NEW"), t));
    b << QStringLiteral("    R = %1;").arg(summaryOf(QStringLiteral("NEW"), t));
    // The scalar columns first: the memos may move everything to the blob.
    for (const bool memos : {false, true})
        for (const Column& c : t.columns) {
            if (!kept(c) || (c.kind == ColumnKind::Memo) != memos)
                continue;
            b << QStringLiteral("    IF (OLD.%1 IS DISTINCT FROM NEW.%1) THEN").arg(c.name);
            b << QStringLiteral("    BEGIN");
            if (memos) {
                b << appendMemo(QStringLiteral("OLD"), c, QStringLiteral("A"), QStringLiteral("BA"));
                b << appendMemo(QStringLiteral("NEW"), c, QStringLiteral("D"), QStringLiteral("BD"));
            } else {
                b << QStringLiteral("      A = COALESCE(A, '') || %1;").arg(line(QStringLiteral("OLD"), c));
                b << QStringLiteral("      D = COALESCE(D, '') || %1;").arg(line(QStringLiteral("NEW"), c));
            }
            b << QStringLiteral("    END");
        }
    b << QStringLiteral("    IF (A IS NULL AND BA IS NULL) THEN EXIT;");
    b << QStringLiteral("  END");
    // Many wide fields may outgrow the text without any memo.
    b << QStringLiteral("  IF (BA IS NULL AND CHAR_LENGTH(A) > %1) THEN BA = A;").arg(kTextRoom);
    b << QStringLiteral("  IF (BD IS NULL AND CHAR_LENGTH(D) > %1) THEN BD = D;").arg(kTextRoom);
    // Variables in a statement take a colon; a space after it keeps the client's named parameters away.
    b << QStringLiteral(
             "  INSERT INTO %1 (ID, MOMENTO, USUARIO, PAPEL, ENDERECO, PROGRAMA, TRANSACAO, TABELA, "
             "CHAVE, PACIENTE, ACAO, ORIGEM, RESUMO, ANTES, DEPOIS, ANTES_LONGO, DEPOIS_LONGO)")
             .arg(kTable);
    b << QStringLiteral(
             "  VALUES (NEXT VALUE FOR %1, CURRENT_TIMESTAMP, CURRENT_USER, CURRENT_ROLE, "
             "RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS'), "
             "CURRENT_TRANSACTION, '%2', : K, : P, IIF(INSERTING, 'I', IIF(DELETING, 'D', 'U')), "
             "IIF(INSERTING, RDB$GET_CONTEXT('USER_TRANSACTION', '%3'), NULL), : R, IIF(: BA IS NULL, : A, "
             "NULL), "
             "IIF(: BD IS NULL, : D, NULL), : BA, : BD);")
             .arg(kGenerator, t.name, kRestoreContext);
    b << QStringLiteral("END");
    return b.join(u'\n');
}

QString triggerStatement(const TableShape& t)
{
    // After every other trigger of the table, so that the history holds the row as it was stored.
    return QStringLiteral(
               "CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000\n%3")
        .arg(triggerName(t.name), t.name, triggerBody(t));
}

QList<TriggerGrant> triggerGrants(const TableShape& t)
{
    const QString trigger = triggerName(t.name);
    QList<TriggerGrant> grants{
        {QStringLiteral("I"), kTable,
         QStringLiteral("GRANT INSERT ON %1 TO TRIGGER %2").arg(kTable, trigger)},
        {QStringLiteral("G"), kGenerator,
         QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO TRIGGER %2").arg(kGenerator, trigger)},
    };
    if (readsSessions(t)) {
        grants.append({QStringLiteral("S"), kTable,
                       QStringLiteral("GRANT SELECT ON %1 TO TRIGGER %2").arg(kTable, trigger)});
        grants.append({QStringLiteral("S"), QStringLiteral("CONSULTA"),
                       QStringLiteral("GRANT SELECT ON CONSULTA TO TRIGGER %1").arg(trigger)});
    }
    return grants;
}

} // namespace history
