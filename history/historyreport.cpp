/*
 * Lays out the bundled history template with one row per entry. Each row holds the time, the
 * action with words naming the record, and who made the change followed by each field's values.
 */
#include "history/historyreport.h"

#include "history/recordwords.h"
#include "lib/report/layout.h"
#include "lib/report/template_json.h"

static void registerHistoryResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope
    // function.
    Q_INIT_RESOURCE(history);
}

namespace history {

QString changeText(const Entry& e)
{
    QStringList lines;
    for (const FieldChange& c : changesOf(e)) {
        const QString name = columnWords(e.table, c.column);
        // An update shows each value before and after; an insert shows only the values after, and
        // a delete only those before.
        if (e.action == Action::Update)
            lines << QStringLiteral("%1: %2 \u2192 %3").arg(name, shownValue(c.before), shownValue(c.after));
        else
            lines << QStringLiteral("%1: %2").arg(name, shownValue(e.action == Action::Delete ? c.before : c.after));
    }
    return lines.join(u'\n');
}

ludora::report::BuiltReport historyReport(const QList<Entry>& entries, const QString& subject)
{
    // The static's initializer runs once, on the first call, before the template is loaded from
    // the resource.
    static const bool registered = (registerHistoryResources(), true);
    Q_UNUSED(registered);
    ludora::report::Template report = ludora::report::loadTemplateFile(QStringLiteral(":/history/historyreport.json"));
    report.setText(QStringLiteral("MemoAssunto"), subject);
    const QHash<qint64, QString> words = Journal::recordWordsOf(entries);
    ludora::report::ReportTable rows;
    for (const Entry& e : entries)
        rows.append({
            {QStringLiteral("MOMENTO"), e.when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))},
            {QStringLiteral("TITULO"), QStringLiteral("%1: %2").arg(actionWords(e), words.value(e.id))},
            {QStringLiteral("DETALHE"), QStringLiteral("by %1\n%2").arg(whoWords(e), changeText(e))},
        });
    return ludora::report::layoutReport(report, {{QStringLiteral("frxAlteracoes"), &rows}});
}

} // namespace history
