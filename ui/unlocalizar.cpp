/*
 * Each edit of Edit1 goes through Edit1Changed, which dispatches on m_mode to completion inside
 * the edit box, a search anywhere with the first hit drawn on resultLine, or a list of hits in
 * ListBox1; the check boxes set the mode and clear the text. m_changeDetached keeps the dialog's
 * own text changes from re-entering that dispatch. m_chosen holds the entry index the caller reads
 * after exec, and done clears m_entries, so entries must be set again before each showing.
 */
#include "ui/unlocalizar.h"

#include "ui/dialogcontrols.h"
#include "ui/searchmatch.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTextEdit>

namespace {

// The entry's index in m_entries, stored on each list row so a row maps back to the full list
// whatever entries were left out.
constexpr int kEntryRole = Qt::UserRole;

// Draws a list row: the entry's text, then the part that matches the edit text once more in blue.
class MatchRowDelegate : public QStyledItemDelegate
{
public:
    // Holds the edit box and case box themselves, so each repaint uses the text and case setting
    // of that moment.
    MatchRowDelegate(const QLineEdit* edit, const QCheckBox* caseSensitive, QObject* parent)
        : QStyledItemDelegate(parent), m_edit(edit), m_caseSensitive(caseSensitive)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        // The background is filled by hand, as the base class paint is never called.
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        const QString entry = index.data(Qt::DisplayRole).toString();
        const int left = option.rect.left() + 2;
        const int baseline = option.rect.top() + metrics.ascent();
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        painter->drawText(QPoint(left, baseline), entry);
        const QString typed = m_edit->text();
        const int at = searchmatch::occurrence(entry, typed, m_caseSensitive->isChecked());
        if (at >= 0) {
            painter->setPen(Qt::blue);
            // The blue copy is drawn over the same glyphs, shifted by the width of the text before
            // the match; e.g. entry "Maria" with "ri" found at 2 draws "ri" after the width of
            // "Ma".
            painter->drawText(QPoint(left + metrics.horizontalAdvance(entry.left(at)), baseline),
                              entry.mid(at, typed.size()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every row is kRowHeight high, so visibleRows can divide the list's height by it.
        return {QStyledItemDelegate::sizeHint(option, index).width(), TfrmLocalizar::kRowHeight};
    }

private:
    const QLineEdit* m_edit;
    const QCheckBox* m_caseSensitive;
};

} // namespace

TfrmLocalizar::TfrmLocalizar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLocalizar"));
    setWindowTitle(QStringLiteral("Locate"));
    setAccessibleName(windowTitle());
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(354, 192);
    // The controls must exist before the tab order and the connections refer to them.
    buildControls();
    setTabOrder();
    connect(Edit1, &QLineEdit::textChanged, this, &TfrmLocalizar::Edit1Changed);
    // All three boxes share one handler, which works the mode out from all of them at once.
    for (QCheckBox* box : {chbxProcNoMeio, chbxMultiResult, chbxDifMaiMin})
        connect(box, &QCheckBox::toggled, this, &TfrmLocalizar::chbxProcNoMeioClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TfrmLocalizar::ListBox1DblClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLocalizar::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees Edit1's keys before the line edit does, for Backspace and Down.
    Edit1->installEventFilter(this);
}

void TfrmLocalizar::buildControls()
{
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 338, 136);

    Label1 = new QLabel(QStringLiteral("Expression:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(24, 32);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(88, 24, 242, 21);
    Label1->setBuddy(Edit1);
    // Gives the label and the edit box the same accessible name as the caption.
    SetPrompt(Label1->text());

    resultLine = new QTextEdit(this);
    resultLine->setObjectName(QStringLiteral("resultLine"));
    resultLine->setAccessibleName(QStringLiteral("Result"));
    resultLine->setGeometry(88, 53, 242, 21);
    resultLine->setReadOnly(true);
    resultLine->setFrameStyle(QFrame::NoFrame);
    resultLine->setLineWrapMode(QTextEdit::NoWrap);
    resultLine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultLine->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultLine->viewport()->setBackgroundRole(QPalette::Window);
    resultLine->document()->setDocumentMargin(1);

    chbxProcNoMeio = makeCheckBox(QStringLiteral("chbxProcNoMeio"), QStringLiteral("Mid search"),
                                  QRect(24, 83, 209, 17), this);
    chbxMultiResult = makeCheckBox(QStringLiteral("chbxMultiResult"),
                                   QStringLiteral("View multiples results"), QRect(24, 100, 185, 17), this);
    chbxDifMaiMin = makeCheckBox(QStringLiteral("chbxDifMaiMin"), QStringLiteral("Case sensitive"),
                                 QRect(24, 117, 209, 17), this);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Results"));
    // The list lies over resultLine's place; raise keeps it on top there, and it starts hidden
    // since only the multiple-results mode shows it.
    ListBox1->setGeometry(88, 48, 244, 96);
    ListBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ListBox1->setLineWidth(1);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setUniformItemSizes(true);
    // Owned by the list; reads Edit1 and the case box at each paint.
    ListBox1->setItemDelegate(new MatchRowDelegate(Edit1, chbxDifMaiMin, ListBox1));
    ListBox1->hide();
    ListBox1->raise();

    BitBtn1 = makeButton(QStringLiteral("BitBtn1"), QStringLiteral("OK"), QRect(88, 156, 75, 25), this);
    // Default button: Enter in the edit box accepts the dialog.
    BitBtn1->setDefault(true);
    BitBtn2 = makeButton(QStringLiteral("BitBtn2"), QStringLiteral("Cancel"), QRect(191, 156, 75, 25), this);
}

void TfrmLocalizar::setTabOrder()
{
    // Each widget is chained after the one before it, so Tab follows this array's order.
    const QWidget* order[] = {BitBtn1,       BitBtn2,    Edit1,           chbxProcNoMeio,
                              chbxDifMaiMin, resultLine, chbxMultiResult, ListBox1};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TfrmLocalizar::SetPrompt(const QString& text)
{
    Label1->setText(text);
    Label1->adjustSize();
    Label1->setAccessibleName(text);
    Edit1->setAccessibleName(text);
}

QString TfrmLocalizar::Prompt() const
{
    return Label1->text();
}

void TfrmLocalizar::SetEntries(const QStringList& entries)
{
    m_entries = entries;
}

void TfrmLocalizar::SelectIndex(int index)
{
    if (index == m_chosen || index < 0 || index >= m_entries.size())
        return;
    {
        // The flag stops the change handler from matching on this text; the rollback resets it at
        // the end of the block, before selectAll.
        const QScopedValueRollback detached(m_changeDetached, true);
        Edit1->setText(m_entries[index]);
    }
    Edit1->selectAll();
    m_chosen = index;
}

QString TfrmLocalizar::Text() const
{
    return Edit1->text();
}

bool TfrmLocalizar::caseSensitive() const
{
    return chbxDifMaiMin->isChecked();
}

void TfrmLocalizar::Edit1Changed()
{
    if (m_changeDetached)
        return;
    switch (m_mode) {
    case Mode::Completion:
        Edit1Change();
        break;
    case Mode::MidSearch:
        SearchInMiddle();
        break;
    case Mode::ListMatches:
        ListMatches();
        break;
    }
}

void TfrmLocalizar::Edit1Change()
{
    // Our own changes to the text must not complete again.
    const QScopedValueRollback detached(m_changeDetached, true);
    // With the completed tail selected, the selection start marks where the typing ends, so
    // completion works from the typed prefix, not the whole text.
    const int caret = Edit1->hasSelectedText() ? Edit1->selectionStart() : Edit1->cursorPosition();
    const QString typed = Edit1->text().left(caret);
    const int found = searchmatch::firstStartingWith(m_entries, typed, caseSensitive());
    if (found >= 0) {
        const QString& entry = m_entries[found];
        Edit1->setText(entry);
        // E.g. entry "Maria" and typed "Ma": caret 2, text becomes "Maria" with "ria" (5 − 2 = 3
        // characters) selected, so the next key replaces the suggestion.
        Edit1->setSelection(caret, int(entry.size()) - caret);
    } else {
        // No entry starts with the prefix: the text is cut back to what was typed and m_chosen
        // becomes -1.
        Edit1->setText(typed);
        Edit1->setCursorPosition(caret);
    }
    m_chosen = found;
}

void TfrmLocalizar::SearchInMiddle()
{
    // With no entries nothing is searched, and resultLine and m_chosen keep their values.
    if (m_entries.isEmpty())
        return;
    const QString text = Edit1->text();
    const int found = searchmatch::firstContaining(m_entries, text, caseSensitive());
    showResult(found, text);
    m_chosen = found;
}

void TfrmLocalizar::showResult(int entry, const QString& text)
{
    // Cleared first, so no hit leaves the result line empty.
    resultLine->clear();
    if (entry < 0)
        return;
    const QString& shown = m_entries[entry];
    // The entry is written in three runs, the matched part blue and bold; e.g. "Joana" searched
    // for "an" at 2 gives "Jo", "an", "a".
    const int at = searchmatch::occurrence(shown, text, caseSensitive());
    QTextCursor cursor(resultLine->document());
    const QTextCharFormat plain = cursor.charFormat();
    QTextCharFormat hit = plain;
    hit.setForeground(Qt::blue);
    hit.setFontWeight(QFont::Bold);
    cursor.insertText(shown.left(at), plain);
    cursor.insertText(shown.mid(at, text.size()), hit);
    cursor.insertText(shown.mid(at + text.size()), plain);
}

int TfrmLocalizar::visibleRows() const
{
    // Whole rows only: integer division drops a partly visible row; e.g. 94 / 13 = 7 rows.
    return ListBox1->contentsRect().height() / kRowHeight;
}

void TfrmLocalizar::ListMatches()
{
    const QString text = Edit1->text();
    ListBox1->clear();
    // The mid-search and case boxes go to the match, and visibleRows gives the number of rows the
    // list can show whole.
    const QList<int> found =
        searchmatch::matches(m_entries, text, chbxProcNoMeio->isChecked(), caseSensitive(), visibleRows());
    for (int index : found) {
        auto* row = new QListWidgetItem(m_entries[index], ListBox1);
        row->setData(kEntryRole, index);
    }
}

void TfrmLocalizar::chbxProcNoMeioClick()
{
    // The list wins over mid search when both boxes are checked.
    if (chbxMultiResult->isChecked())
        m_mode = Mode::ListMatches;
    else if (chbxProcNoMeio->isChecked())
        m_mode = Mode::MidSearch;
    else
        m_mode = Mode::Completion;
    resultLine->clear();
    ListBox1->setVisible(chbxMultiResult->isChecked());
    // If Edit1 held text, clearing it runs Edit1Changed in the new mode.
    Edit1->clear();
    Edit1->setFocus();
}

int TfrmLocalizar::selectedListEntry() const
{
    if (ListBox1->isHidden() || ListBox1->count() == 0)
        return -1;
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(kEntryRole).toInt();
}

void TfrmLocalizar::ListBox1DblClick()
{
    const int entry = selectedListEntry();
    if (entry < 0)
        return;
    m_chosen = entry;
    accept();
}

void TfrmLocalizar::BitBtn1Click()
{
    // OK accepts even with no list row selected; m_chosen then keeps what the last completion or
    // search set.
    const int entry = selectedListEntry();
    if (entry >= 0)
        m_chosen = entry;
    accept();
}

void TfrmLocalizar::done(int result)
{
    // Whatever route accepted while the list has focus, the highlighted row is the one chosen.
    if (result == Accepted && ListBox1->hasFocus()) {
        const int entry = selectedListEntry();
        if (entry >= 0)
            m_chosen = entry;
    }
    // Entries are dropped on every close, accepted or not; SetEntries must be called again before
    // the next exec.
    m_entries.clear();
    QDialog::done(result);
}

bool TfrmLocalizar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Edit1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Backspace widens the selection so the key removes the last typed character and the completed
    // tail; e.g. "Maria" with "ria" selected (start 2) selects from 1 to the end, leaving "M".
    if (key->key() == Qt::Key_Backspace) {
        const int start = Edit1->hasSelectedText() ? Edit1->selectionStart() : Edit1->cursorPosition();
        // Take the character before the selection and everything after it; the key deletes them.
        if (start > 0)
            Edit1->setSelection(start - 1, int(Edit1->text().size()) - (start - 1));
    } else if (key->key() == Qt::Key_Down && !ListBox1->isHidden() && ListBox1->count() > 0) {
        // Down enters the list on its first row and is consumed, so the edit box never sees it.
        ListBox1->setCurrentRow(0);
        ListBox1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLocalizar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the edit box after the base show, though the tab order begins with BitBtn1.
    Edit1->setFocus();
}
