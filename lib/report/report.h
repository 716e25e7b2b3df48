#pragma once

// The report engine. Running a report:
//
//   Template report = ludora::reports::loadReport(ReportKind::Referrals);  // or loadTemplateFile(path)
//   report.setText("MemoID", "15/07");                                     // named objects, before the run
//   report.setText("MemoNome", patientName);
//   DataSources sources{{"frxIndicacao", &referralRows}};                  // ReportDataSource per dataset
//   BuiltReport built = layoutReport(report, sources);                     // pure; errors in built.errors
//
// A built report goes to exportPdf() or saveBuiltReport(), or is painted with renderPage() on any
// QPainter. The engine needs Qt Core and Gui only: the modal preview (PreviewDialog::showModal) and
// printReport() are in lib/reportview. Engine functions throw ReportError; only the preview shows
// messages.

#include "lib/report/built_report.h"
#include "lib/report/data_source.h"
#include "lib/report/display_format.h"
#include "lib/report/layout.h"
#include "lib/report/pdf_export.h"
#include "lib/report/renderer.h"
#include "lib/report/report_error.h"
#include "lib/report/report_file.h"
#include "lib/report/report_script.h"
#include "lib/report/template_json.h"
#include "lib/report/template_model.h"
