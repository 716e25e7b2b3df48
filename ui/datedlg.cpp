/*
 * Builds the fixed-layout "Select Date" dialog and uses it to move a dataset to a chosen date.
 * SelectDate loads the dialog's date box and check box, runs it modally and reads both back on OK.
 * GoToDate takes the current record's date, calls SelectDate, settles any pending edit, then has
 * firstRowWhere scan the rows for an exact date or the first date on or after it. The dialog's
 * accept() closes it only once the focused date box takes its text, so an invalid date keeps it
 * open.
 */
#include "ui/datedlg.h"

#include "lib/dataset/dataset.h"
#include "lib/interaction/prompts.h"
#include "ui/dateentryedit.h"
#include "ui/dialogcontrols.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <functional>

namespace {

// The caption broken at blanks into lines no wider than `width`, for a check box (which does not wrap).
QString wrapped(const QString& text, const QFontMetrics& metrics, int width)
{
    // Greedy wrap: a word joins the last line if the line still fits, otherwise it starts a new
    // one. A word wider than `width` stands alone unsplit.
    QStringList lines;
    for (const QString& word : text.split(u' ')) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= width)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    return lines.join(u'\n');
}

// The first row, in the dataset's order, whose date in whole days passes `wanted`; rows without a date
// never do. -1 for none.
int firstRowWhere(const ds::Field& dateField, const std::function<bool(ds::DayCount)>& wanted)
{
    // A linear scan from the first row, so the result is the first match in the dataset's order.
    const ds::DataSet& data = dateField.dataSet();
    for (int row = 0; row < data.rowCount(); ++row) {
        const QVariant value = dateField.value(row);
        if (!value.isNull() && wanted(ds::toDayCount(value.toDate())))
            return row;
    }
    return -1;
}

} // namespace

TDataDlg::TDataDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataDlg"));
    setWindowTitle(QStringLiteral("Select Date"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(255, 138);

    const QString prompt = QStringLiteral("Input desired date:");
    lblInforme = new QLabel(prompt, this);
    lblInforme->setObjectName(QStringLiteral("lblInforme"));
    lblInforme->move(16, 16);
    lblInforme->adjustSize();

    DateEntryEdit1 = new TDateEntryEdit(this);
    DateEntryEdit1->setObjectName(QStringLiteral("DateEntryEdit1"));
    DateEntryEdit1->setAccessibleName(prompt);
    DateEntryEdit1->setGeometry(153, 13, 80, 21);
    lblInforme->setBuddy(DateEntryEdit1);

    const QString findNext = QStringLiteral("Find next date if the desired date don't exists");
    chkRetornarProxima =
        makeCheckBox(QStringLiteral("chkRetornarProxima"), findNext, QRect(16, 45, 217, 24), this);
    // A check box draws its indicator and a gap before the caption, so the text gets the box's 217
    // pixels less those and a 2-pixel margin.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, chkRetornarProxima) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, chkRetornarProxima);
    chkRetornarProxima->setText(wrapped(findNext, chkRetornarProxima->fontMetrics(), 217 - indicator - 2));

    btnOK = makeButton(QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(40, 96, 75, 25), this);
    btnOK->setDefault(true);
    // Starts disabled; DateEntryEdit1Change enables OK once the box holds something besides
    // blanks.
    btnOK->setEnabled(false);
    btnCancel =
        makeButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(144, 96, 75, 25), this);

    QWidget::setTabOrder(DateEntryEdit1, chkRetornarProxima);
    QWidget::setTabOrder(chkRetornarProxima, btnOK);
    QWidget::setTabOrder(btnOK, btnCancel);
    // Focus starts in the date box so typing can begin at once.
    DateEntryEdit1->setFocus();

    connect(DateEntryEdit1, &QLineEdit::textChanged, this, &TDataDlg::DateEntryEdit1Change);
    connect(btnOK, &QPushButton::clicked, this, &TDataDlg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TDataDlg::reject);
}

void TDataDlg::DateEntryEdit1Change()
{
    // A blank box would search for "no date": OK waits for a digit.
    btnOK->setEnabled(!DateEntryEdit1->Text().trimmed().isEmpty());
}

void TDataDlg::accept()
{
    // True when the focus is not in a date box of this dialog. Otherwise that box must read its
    // text as blank or as a valid date, beeping and keeping the dialog open if not.
    if (!TDateEntryEdit::AcceptFocusedBox(this))
        return;
    QDialog::accept();
}

void TDataDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred after the base handler runs, so the dialog is placed at its shown size.
    centreOnScreen(this);
}

bool SelectDate(ds::DayCount& date, bool& findNext)
{
    TDataDlg dialog;
    // Only enabled or disabled here; the tick starts cleared, so a disabled box always reads back
    // false.
    dialog.chkRetornarProxima->setEnabled(findNext);
    dialog.DateEntryEdit1->SetValue(date);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    date = dialog.DateEntryEdit1->Value();
    findNext = dialog.chkRetornarProxima->isChecked();
    return true;
}

void GoToDate(ds::Field& dateField, QWidget* parent)
{
    ds::DataSet& data = dateField.dataSet();
    if (!data.isActive())
        return;
    // The current record's date; no date on an empty list or an empty field.
    ds::DayCount date = ds::toDayCount(dateField.asDate());
    // True here, so the user can always choose the on-or-after search.
    bool findNext = true;
    if (!SelectDate(date, findNext))
        return;
    // Leaving a pending edit as any move would, so that the rows searched are the rows as saved.
    data.checkBrowseMode();
    // The on-or-after search returns the first row in the dataset's order that passes, which is
    // the nearest date only when the rows are ordered by that date.
    const int row = findNext ? firstRowWhere(dateField, [date](ds::DayCount day) { return day >= date; })
                             : firstRowWhere(dateField, [date](ds::DayCount day) { return day == date; });
    if (row < 0) {
        prompts::message(parent, QStringLiteral("Date not found"), prompts::Icon::Information);
        return;
    }
    // Reached only with a matching row; when none matches, the current record stays where it was.
    data.moveTo(row);
}
