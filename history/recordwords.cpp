/*
 * Turns the history's raw table names, records, column names and kept values into the words the
 * windows show. recordWords starts from tableWord and names the record by its date, else its name,
 * else a lookup row's text, else its key. Dates and times inside it go through shownValue, which
 * columnWords pairs with when a change is listed.
 */
#include "history/recordwords.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace history {

QString tableWord(const QString& table, const Values& values)
{
    if (table == u"PAIS") {
        // The TIPO value alone picks the word; a missing or null TIPO, or any other value, gives
        // "Parent".
        const Value* kind = findValue(values, QStringLiteral("TIPO"));
        if (kind && kind->text == u"P")
            return QStringLiteral("Father");
        if (kind && kind->text == u"M")
            return QStringLiteral("Mother");
        return QStringLiteral("Parent");
    }
    static const QHash<QString, QString> words{
        {QStringLiteral("PACIENTE"), QStringLiteral("Patient")},
        {QStringLiteral("IRMAO"), QStringLiteral("Sibling")},
        {QStringLiteral("CONSULTA"), QStringLiteral("Session")},
        {QStringLiteral("BRINQUEDO_NA_CONSULTA"), QStringLiteral("Toy of a session")},
        {QStringLiteral("REAVALIACAO"), QStringLiteral("Reassessment")},
        {QStringLiteral("INDICACAO"), QStringLiteral("Referral")},
        {QStringLiteral("ORIENTACAO"), QStringLiteral("Guidance")},
        {QStringLiteral("HISTORICO"), QStringLiteral("Case-history remark")},
        {QStringLiteral("CARATER"), QStringLiteral("Character")},
        {QStringLiteral("TERAPEUTA"), QStringLiteral("Psychotherapist")},
        {QStringLiteral("BRINQUEDO"), QStringLiteral("Toy")},
        {QStringLiteral("ESCOLA"), QStringLiteral("School")},
        {QStringLiteral("INSTRUCAO"), QStringLiteral("Education level")},
        {QStringLiteral("TIPO_ORIENTACAO"), QStringLiteral("Kind of guidance")},
    };
    // A table not in the map keeps its own name, so a new table still shows something readable.
    return words.value(table, table);
}

QString recordWords(const QString& table, const QString& key, const Values& values)
{
    const QString word = tableWord(table, values);
    // The order matters: a date wins over a name, and a name over a lookup text. A session with
    // DATA "2024-03-12" gives "Session of 12/03/2024" even if it also has a NOME.
    if (const Value* date = findValue(values, QStringLiteral("DATA")); date && date->text)
        return QStringLiteral("%1 of %2").arg(word, shownValue(date->text));
    if (const Value* name = findValue(values, QStringLiteral("NOME")); name && name->text)
        return QStringLiteral("%1 %2").arg(word, *name->text);
    // A lookup row: its one text column.
    for (const QString& column :
         {QStringLiteral("CARATER"), QStringLiteral("BRINQUEDO"), QStringLiteral("DESCRICAO")})
        if (const Value* v = findValue(values, column); v && v->text && table != u"BRINQUEDO_NA_CONSULTA")
            return QStringLiteral("%1 \u201c%2\u201d").arg(word, *v->text);
    // The key is copied before the replace because it is const. For example, key "7|3" of a
    // session's toy gives "Toy of a session 7, 3".
    return QStringLiteral("%1 %2").arg(word, QString(key).replace(u'|', QStringLiteral(", ")));
}

QString columnWords(const QString& table, const QString& column)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("DATA"), QStringLiteral("DATE")},
        {QStringLiteral("HORA"), QStringLiteral("TIME")},
        {QStringLiteral("OBSERVACOES"), QStringLiteral("NOTES")},
        {QStringLiteral("CONTEUDO"), QStringLiteral("GUIDANCE")},
        {QStringLiteral("NOTA"), QStringLiteral("REMARKS")},
        {QStringLiteral("PACIENTE"), QStringLiteral("PATIENT")},
        {QStringLiteral("NASCIMENTO"), QStringLiteral("BIRTH")},
    };
    // Only the patient's ID is renamed. An ID of any other table keeps its name.
    if (table == u"PACIENTE" && column == u"ID")
        return QStringLiteral("NUMBER");
    return words.value(column, column);
}

QString shownValue(const std::optional<QString>& text)
{
    if (!text)
        return QStringLiteral("(empty)");
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // A time is kept with four fractional digits. left(8) drops them, so "14:30:05.0000" is shown
    // as "14:30:05".
    static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{4}$"));
    if (date.match(*text).hasMatch())
        return QDate::fromString(*text, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    if (time.match(*text).hasMatch())
        return text->left(8);
    return *text;
}

} // namespace history
