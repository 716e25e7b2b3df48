#pragma once

#include "lib/report/built_report.h"

#include <QString>

namespace ludora::report {

// Writes every page to a PDF file with vector text. Throws ReportError when the file cannot be written.
void exportPdf(const BuiltReport& report, const QString& path);

} // namespace ludora::report
