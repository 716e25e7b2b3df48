/*
 * Turns the server's privilege refusal text into a sentence for the user. permissionWords()
 * matches the refusal with a case-insensitive pattern and maps the privilege to a verb. For a
 * table it asks tableWords() for the table's words; any other kind of object is named by its
 * lowercased kind followed by its name.
 */
#include "accounts/permissionwords.h"

#include <QHash>
#include <QRegularExpression>

namespace accounts {

QString tableWords(const QString& table)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("CONSULTA"), QStringLiteral("session notes")},
        {QStringLiteral("BRINQUEDO_NA_CONSULTA"), QStringLiteral("the toys of sessions")},
        {QStringLiteral("REAVALIACAO"), QStringLiteral("reassessments")},
        {QStringLiteral("INDICACAO"), QStringLiteral("referrals")},
        {QStringLiteral("ORIENTACAO"), QStringLiteral("guidance to families")},
        {QStringLiteral("HISTORICO"), QStringLiteral("case histories")},
        {QStringLiteral("PACIENTE"), QStringLiteral("patients' registration")},
        {QStringLiteral("PAIS"), QStringLiteral("parents' records")},
        {QStringLiteral("IRMAO"), QStringLiteral("siblings' records")},
    };
    // A table not in the list is named as it stands, for example "the table CARATER".
    return words.value(table, QStringLiteral("the table %1").arg(table));
}

QString permissionWords(const QString& serverText)
{
    // The three captures are the privilege, the object kind and the object's name. The quotes
    // around the name are optional, and the name may hold $ as well as word characters.
    static const QRegularExpression refusal(
        QStringLiteral("no permission for (\\w+) access to (\\w+) \"?([\\w$]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = refusal.match(serverText);
    if (!m.hasMatch())
        return {};
    static const QHash<QString, QString> verbs{{QStringLiteral("SELECT"), QStringLiteral("read")},
                                               {QStringLiteral("INSERT"), QStringLiteral("add to")},
                                               {QStringLiteral("UPDATE"), QStringLiteral("change")},
                                               {QStringLiteral("DELETE"), QStringLiteral("delete from")},
                                               {QStringLiteral("USAGE"), QStringLiteral("use")}};
    // Any privilege not in the list is said as "use".
    const QString verb = verbs.value(m.captured(1).toUpper(), QStringLiteral("use"));
    // For example, "no permission for EXECUTE access to PROCEDURE P" becomes "Your account may not
    // use procedure P."
    const QString object = m.captured(2).compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0
                               ? tableWords(m.captured(3))
                               : QStringLiteral("%1 %2").arg(m.captured(2).toLower(), m.captured(3));
    return QStringLiteral("Your account may not %1 %2.").arg(verb, object);
}

} // namespace accounts
