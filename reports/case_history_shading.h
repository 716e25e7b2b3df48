#pragma once

#include "lib/report/report_script.h"

namespace ludora::reports {

// The case history shades every other row: after each row the shading rectangle switches between shown
// and hidden. It is shown in the stored template, so every run shades rows 1, 3, 5, ...
class CaseHistoryShading : public report::ReportScript
{
public:
    void afterRowPrinted(const report::Band& band, report::ReportRun& run) const override;
};

} // namespace ludora::reports
