#pragma once

#include "lib/dbwidgets/datasetaction.h"

#include <QShowEvent>
#include <QWidget>

class QAction;
class QMenu;
class QTimer;
class Tdm;
namespace ds {
class DataSet;
class DataSource;
} // namespace ds
namespace dbw {
class DBMemo;
}

// The patient's reports, as the Reports menu lists them.
enum class PatientReport
{
    GeneralData,
    Session,
    Revaluations,
    Recommendations,
    Guidelines,
    CaseHistory
};

// What a page may ask of the window that holds it.
class PageHost
{
public:
    virtual ~PageHost() = default;
    virtual Tdm& dm() = 0;
    // Points the eight navigator actions at a data source (nullptr: none, all disabled).
    virtual void BindNavigator(ds::DataSource* source) = 0;
    // Points the four actions of the grids' pop-up menu at a data source; the menu to give the grids.
    virtual void BindGridMenu(ds::DataSource* source) = 0;
    virtual QMenu* gridMenu() = 0;
    virtual void OpenTableEditor(const QString& title, ds::DataSet& table) = 0;
    // Ticks once a second while the window lives.
    virtual QTimer& tick() = 0;
    // Loads the notes memo of the page in front a second after the last move.
    virtual void requestNotesRefresh() = 0;
    // The Reports menu's entry for a report: a page's Print button acts exactly as a click on it.
    // Null while the program has no such entry.
    virtual QAction* reportEntry(PatientReport report) = 0;
};

// One page of the main window. `pageShow` runs each time the page comes in front (and when the window
// is first shown with the page in front): it points the navigator at the page's data and moves the focus.
// The window tells every page of a change of patient and asks it for its date tool-tips and notes memo.
class TPage : public QWidget
{
    Q_OBJECT

public:
    TPage(PageHost& host, int helpContext, QWidget* parent = nullptr);
    PageHost& host() const { return m_host; }
    Tdm& dm() const { return m_host.dm(); }

    // The current patient changed (the page's datasets are already reopened).
    virtual void patientChanged() {}
    // Recomputes the tool-tips of the page's date boxes, as of today.
    virtual void refreshDateHints() {}
    // The memo whose text loads a second after the last move, when the page has one.
    virtual dbw::DBMemo* notesMemo() const { return nullptr; }
    // A page that edits several records at once lists them here, in its order: the navigator's Save
    // saves all of them and its Cancel asks which to discard.
    virtual QList<dbw::DataSetAction::PageRecord> pageRecords() const { return {}; }

protected:
    virtual void pageShow() = 0;
    void showEvent(QShowEvent* event) override;

private:
    PageHost& m_host;
};
