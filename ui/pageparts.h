#pragma once

#include "ui/page.h"

#include <QStyle>
#include <QWidget>

class QLabel;
class QToolButton;
namespace dbw {
class DBMemo;
class DBText;
} // namespace dbw

// Pieces the pages share.

// A caption for a control; "&" gives the access key that moves the focus to the control, whose
// accessible name becomes the caption's text (not its field's label).
QLabel* captionFor(const QString& text, QWidget* control);

// The current patient's name in bold at the top of a page; a screen reader reads it as the name.
dbw::DBText* patientHeading(TPage& page);

// A caption with a mark beside it that reads "not saved" while the record behind `source` is being
// edited: a page that edits several records shows which of them wait to be saved.
QWidget* withPendingMark(QLabel* caption, ds::DataSource* source);

// A small button with an icon and no tool-tip; its hint text is its accessible name.
QToolButton* iconButton(QStyle::StandardPixmap icon, const QString& hint, QWidget* parent);

// The Print button: acts exactly as the Reports menu's entry for `report`, disabled while the window
// has no such entry.
QToolButton* printButton(TPage& page, PatientReport report);
void refreshPrintButton(QToolButton* button, PageHost& host, PatientReport report);

// A memo of notes under its caption, with the two font-size buttons beside the caption. The memo shows
// its field's label in parentheses until loaded (double-click, Enter or the window's deferred load).
class TNotesPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinPointSize = 6;
    static constexpr int kMaxPointSize = 30;
    static constexpr int kStartPointSize = 10;

    TNotesPanel(ds::DataSource* source, const QString& field, const QString& caption,
                QWidget* parent = nullptr);

    // One point larger (up to 30) or smaller (down to 6); for this memo alone and this run.
    void enlargeFont();
    void shrinkFont();

    QLabel* caption;
    QToolButton* btnAumentar;
    QToolButton* btnDiminuir;
    dbw::DBMemo* memo;

private:
    void setPointSize(int size);
};

// The Search button right of a page's date box: goes to a record of `dataSet` chosen by its date
// (field DATA).
QToolButton* searchButton(TPage& page, ds::DataSet& dataSet);
