/*
 * Maps each report kind to its template among the compiled-in resources and loads it. The
 * resources are registered once, on the first load, and the case history also gets its
 * alternating-row script.
 */
#include "reports/report_catalog.h"

#include "lib/report/template_json.h"
#include "reports/case_history_shading.h"

// Resources of a static library register only when asked to.
static void registerReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace ludora::reports {

QString templateResourcePath(ReportKind kind)
{
    switch (kind) {
    case ReportKind::RecordSheet:
        return QStringLiteral(":/reports/repficha.json");
    case ReportKind::Session:
        return QStringLiteral(":/reports/repsessao.json");
    case ReportKind::Reassessments:
        return QStringLiteral(":/reports/repreavaliacao.json");
    case ReportKind::Referrals:
        return QStringLiteral(":/reports/repindicacao.json");
    case ReportKind::Guidance:
        return QStringLiteral(":/reports/reporientacoes.json");
    case ReportKind::CaseHistory:
        return QStringLiteral(":/reports/rephistorico.json");
    }
    // Reached only for a value outside the enum; the empty path is then passed on to
    // loadTemplateFile.
    return {};
}

report::Template loadReport(ReportKind kind)
{
    // A function-local static runs the registration once, on the first call, and concurrent first
    // calls wait for it to finish.
    static const bool registered = (registerReportResources(), true);
    Q_UNUSED(registered);
    report::Template loaded = report::loadTemplateFile(templateResourcePath(kind));
    if (kind == ReportKind::CaseHistory)
        loaded.script = std::make_shared<CaseHistoryShading>();
    return loaded;
}

} // namespace ludora::reports
