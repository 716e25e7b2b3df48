#pragma once

#include "lib/report/built_report.h"
#include "ui/page.h"

#include <QHash>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class Tdm;

// Shows a built report; the modal print preview unless a test puts its own in place. Returns the one it
// replaces.
using ReportPreview = std::function<void(ludora::report::BuiltReport report, QWidget* parent)>;
ReportPreview SetReportPreview(ReportPreview preview);

// Runs one of the patient's reports: the period first for the three follow-up lists (Cancel ends it),
// then the data module builds the report and the preview shows it. A failure is shown over `parent`.
void RunReport(Tdm& dm, PatientReport report, QWidget* parent);

class TAccountCommands;

// Disables the reports whose data the account may not read, saying why.
void MirrorReportsMenu(const TAccountCommands& accounts, const Tdm& dm,
                       const QHash<PatientReport, QAction*>& entries);

// Fills the Reports menu, in its order, and records each entry for the pages' Print buttons.
void FillReportsMenu(QMenu& menu, Tdm& dm, QWidget* parent, QHash<PatientReport, QAction*>& entries);
