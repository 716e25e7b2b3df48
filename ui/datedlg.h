#pragma once

#include "lib/dataset/datevalue.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TDateEntryEdit;

namespace ds {
class Field;
}

// "Select Date": asks for a date, and whether the next existing date will do when that one does not
// exist. OK stays disabled while the date box is blank; confirming with a date box that holds no valid
// date confirms nothing.
class TDataDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDataDlg(QWidget* parent = nullptr);

    void accept() override;

    QLabel* lblInforme = nullptr;
    TDateEntryEdit* DateEntryEdit1 = nullptr;
    QCheckBox* chkRetornarProxima = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DateEntryEdit1Change();
};

// Runs the go-to-date dialog with `date` in its box (0 = blank); the check box can be ticked only when
// `findNext` comes in true. On OK writes back the box's date and the check box's state and returns true;
// otherwise leaves both as they were.
bool SelectDate(ds::DayCount& date, bool& findNext);

// Moves the dataset of `dateField` to the record of a date the user chooses: the first record of that
// date in the dataset's order or, with "find next" ticked, the first record on or after it (the dataset
// is ordered by that date). "Date not found" otherwise, the current record staying current. A pending
// edit is settled first as any move would; a failure there throws the dataset's error. Nothing happens
// when the dataset is not open.
void GoToDate(ds::Field& dateField, QWidget* parent = nullptr);
