/*
 * Builds the Reports menu from a fixed table and runs its entries. Each entry calls RunReport,
 * which may ask for a period first, then builds the report in the data module inside dbw::guarded
 * and hands it to the current preview. MirrorReportsMenu pairs each recorded entry with the
 * dataset behind its report so that the account's rights can disable it. The preview is a
 * replaceable function held in one static.
 */
#include "ui/reportsmenu.h"

#include "accounts/accountcommands.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/errors.h"
#include "lib/reportview/preview_dialog.h"
#include "ui/periododlg.h"

#include <QAction>
#include <QMenu>

namespace {

ReportPreview& currentPreview()
{
    // The default preview opens the modal preview dialog. SetReportPreview exchanges this object
    // and returns the one it held.
    static ReportPreview preview = [](ludora::report::BuiltReport report, QWidget* parent) {
        ludora::report::PreviewDialog::showModal(std::move(report), parent);
    };
    return preview;
}

struct MenuEntry
{
    const char* name;
    const char* caption;
    PatientReport report;
};

constexpr MenuEntry kEntries[] = {
    {"Dadosgerais1", "General Data", PatientReport::GeneralData},
    {"Sesso1", "Session", PatientReport::Session},
    {"Reavaliaes1", "Revaluations", PatientReport::Revaluations},
    {"Indicaes1", "Recommendations", PatientReport::Recommendations},
    {"Orientaes1", "Guidelines", PatientReport::Guidelines},
    {"Histrico1", "Case History", PatientReport::CaseHistory},
};

bool asksPeriod(PatientReport report)
{
    // Only these three ask for a period. The other reports are built straight away.
    return report == PatientReport::Revaluations || report == PatientReport::Recommendations ||
           report == PatientReport::Guidelines;
}

ludora::report::BuiltReport build(Tdm& dm, PatientReport report)
{
    switch (report) {
    case PatientReport::GeneralData:
        return dm.PrintFicha();
    case PatientReport::Session:
        return dm.PrintSessao();
    case PatientReport::Revaluations:
        return dm.PrintReavaliacao();
    case PatientReport::Recommendations:
        return dm.PrintIndicacao();
    case PatientReport::Guidelines:
        return dm.PrintOrientacoes();
    case PatientReport::CaseHistory:
        return dm.PrintHistorico();
    }
    return {};
}

} // namespace

ReportPreview SetReportPreview(ReportPreview preview)
{
    return std::exchange(currentPreview(), std::move(preview));
}

void RunReport(Tdm& dm, PatientReport report, QWidget* parent)
{
    // Cancelling the period dialog ends the run. On OK, SelectPeriod has already written the dates
    // into dm.Periodo.
    if (asksPeriod(report) && !SelectPeriod(dm.Periodo, QString()))
        return;
    ludora::report::BuiltReport built;
    // When building fails, guarded returns false and nothing is previewed.
    if (!dbw::guarded(parent, [&] { built = build(dm, report); }))
        return;
    currentPreview()(std::move(built), parent);
}

void FillReportsMenu(QMenu& menu, Tdm& dm, QWidget* parent, QHash<PatientReport, QAction*>& entries)
{
    for (const MenuEntry& entry : kEntries) {
        const PatientReport report = entry.report;
        QAction* action = menu.addAction(QString::fromLatin1(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        // The lambda keeps a reference to dm, so dm must outlive the action. With parent as the
        // context, the connection ends when parent is destroyed.
        QObject::connect(action, &QAction::triggered, parent,
                         [&dm, report, parent] { RunReport(dm, report, parent); });
        // insert replaces an earlier action for the same report, so filling twice into one hash
        // keeps the last action.
        entries.insert(report, action);
    }
}

void MirrorReportsMenu(const TAccountCommands& accounts, const Tdm& dm,
                       const QHash<PatientReport, QAction*>& entries)
{
    const std::pair<PatientReport, const ds::DataSet*> reports[] = {
        {PatientReport::GeneralData, &dm.qryRelFicha},
        {PatientReport::Session, &dm.qryRelSessao},
        {PatientReport::Revaluations, &dm.qryRelReavaliacao},
        {PatientReport::Recommendations, &dm.qryRelIndicacao},
        {PatientReport::Guidelines, &dm.qryRelOrientacoes},
        {PatientReport::CaseHistory, &dm.qryRelHistorico},
    };
    for (const auto& [report, data] : reports)
        if (QAction* entry = entries.value(report))
            accounts.mirror(*entry, *data);
}
