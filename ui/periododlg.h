#pragma once

#include "data/periodo.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TDateEntryEdit;

// "Period Select": asks for the first and last day of a period. OK (or Enter, or the close box) closes
// only when both dates are there, within 1900..2100 and in order; Cancel and Esc always close.
class TfrmPeriodo : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPeriodo(QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

    // The close check: may the dialog close with the dates as they are? A refusal puts the focus in the
    // date to correct and says why, except when both dates are empty.
    bool FormCloseQuery();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TDateEntryEdit* dtInicio = nullptr;
    TDateEntryEdit* dtFim = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void btnCancelClick();
    bool refuse(TDateEntryEdit* box, const QString& message);

    bool m_checkOff = false;
};

// Shows the period dialog with `period` in its boxes (empty for no date) and `prompt`, when given, in
// place of "Select the desired period:". True when the user confirmed: `period` then holds the dates.
// Otherwise `period` is left as it was.
bool SelectPeriod(TPeriodo& period, const QString& prompt);
