#pragma once

#include "lib/report/built_report.h"

#include <QString>

namespace ludora::report {

// Throws ReportError unless `path` names a regular file (or a link to one) or nothing yet: a device, a
// fifo or a folder is never replaced by a file.
void checkPdfTarget(const QString& path);

// Writes every page to a PDF file with vector text; an existing file is replaced only once the new one is
// whole. Throws ReportError when the file cannot be written (checkPdfTarget first).
void exportPdf(const BuiltReport& report, const QString& path);

} // namespace ludora::report
