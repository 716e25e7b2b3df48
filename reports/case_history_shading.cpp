/*
 * After each printed row, flips the Shading element's visibility, so rows alternate shaded and
 * plain.
 */
#include "reports/case_history_shading.h"

namespace ludora::reports {

namespace {
const QString shading = QStringLiteral("Shading");
}

void CaseHistoryShading::afterRowPrinted(const report::Band&, report::ReportRun& run) const
{
    run.setVisible(shading, !run.isVisible(shading));
}

} // namespace ludora::reports
