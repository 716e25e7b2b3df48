/*
 * Builds the History dialog for one HistorySubject: a list of journal entries above a read-only
 * detail pane, a check box that widens it to the patient's whole file, and a Print button. load()
 * reads the entries without their values and fills the list in the same order as m_entries.
 * Choosing an entry makes showDetails() read that entry's values into m_entries and show them.
 * Print reads the entries again, with their values, and hands them to the report preview. The
 * check box's state decides, in load(), print() and subjectWords(), whether the record or the
 * whole patient is meant.
 */
#include "history/ui/historywindow.h"

#include "data/dmodule.h"
#include "history/historyreport.h"
#include "lib/dbwidgets/errors.h"
#include "lib/reportview/preview_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

THistoryWindow::THistoryWindow(Tdm& dm, HistorySubject subject, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_subject(std::move(subject))
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    lblSubject = new QLabel(this);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    QFont bold = lblSubject->font();
    bold.setBold(true);
    lblSubject->setFont(bold);
    layout->addWidget(lblSubject);
    chbxPatient = new QCheckBox(QStringLiteral("Every record of %1").arg(m_subject.patientWords), this);
    chbxPatient->setObjectName(QStringLiteral("chbxPatient"));
    // The box is hidden when the record has no patient, and load() never checks it then.
    chbxPatient->setVisible(m_subject.patient > 0);
    layout->addWidget(chbxPatient);

    auto* split = new QSplitter(Qt::Vertical, this);
    lstHistory = new QTreeWidget(split);
    lstHistory->setObjectName(QStringLiteral("lstHistory"));
    lstHistory->setRootIsDecorated(false);
    lstHistory->setUniformRowHeights(true);
    lstHistory->setHeaderLabels(
        {QStringLiteral("When"), QStringLiteral("What"), QStringLiteral("Record"), QStringLiteral("Who")});
    mmoDetails = new QPlainTextEdit(split);
    mmoDetails->setObjectName(QStringLiteral("mmoDetails"));
    mmoDetails->setReadOnly(true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* print = buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this] { dbw::guarded(this, [this] { this->print(); }); });
    connect(chbxPatient, &QCheckBox::toggled, this,
            [this](bool whole) { dbw::guarded(this, [this, whole] { load(whole); }); });
    connect(lstHistory, &QTreeWidget::currentItemChanged, this, &THistoryWindow::showDetails);
    load(false);
}

QString THistoryWindow::subjectWords() const
{
    // Gives "Patient Ana Lima (15)" when checked, otherwise the record's words, such as "Session
    // of 12/03/2024".
    return chbxPatient->isChecked() ? QStringLiteral("Patient %1").arg(m_subject.patientWords)
                                    : m_subject.words;
}

void THistoryWindow::load(bool wholePatient)
{
    {
        // Without the blocker, setChecked would call load() again through toggled. Asking for the
        // whole patient when there is none leaves the box unchecked.
        const QSignalBlocker quiet(chbxPatient);
        chbxPatient->setChecked(wholePatient && m_subject.patient > 0);
    }
    history::Journal journal = m_dm.History();
    // The values of an entry are read when it is shown.
    m_entries = chbxPatient->isChecked() ? journal.patientHistory(m_subject.patient, false)
                                         : journal.recordHistory(m_subject.table, m_subject.key, false);
    lblSubject->setText(QStringLiteral("History of %1").arg(subjectWords()));
    // Record words are looked up by entry id, and an id that is absent gives an empty Record cell.
    const QHash<qint64, QString> words = history::Journal::recordWordsOf(m_entries);
    // Clearing can fire currentItemChanged with no item; showDetails() returns at once then.
    lstHistory->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_entries.size());
    for (const history::Entry& e : m_entries)
        items << new QTreeWidgetItem({e.when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                      history::actionWords(e), words.value(e.id), history::whoWords(e)});
    lstHistory->addTopLevelItems(items);
    for (int column = 0; column < 3; ++column)
        lstHistory->resizeColumnToContents(column);
    // Making the first entry current fires currentItemChanged, which fills the details. Otherwise
    // the pane gets a note.
    if (!items.isEmpty())
        lstHistory->setCurrentItem(items.first());
    else
        mmoDetails->setPlainText(QStringLiteral("Nothing was recorded of this record yet."));
}

void THistoryWindow::showDetails()
{
    const int row = lstHistory->indexOfTopLevelItem(lstHistory->currentItem());
    // The row is -1 when nothing is current.
    if (row < 0 || row >= m_entries.size())
        return;
    // A reference, so the values read stay with this entry in m_entries.
    history::Entry& e = m_entries[row];
    // Inside guarded, a failed read is reported and the text below is still shown with whatever
    // values the entry holds.
    dbw::guarded(this, [&] { m_dm.History().readValues(e); });
    mmoDetails->setPlainText(QStringLiteral("%1 on %2 by %3\n\n%4")
                                 .arg(history::actionWords(e),
                                      e.when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                      history::whoWords(e), history::changeText(e)));
}

void THistoryWindow::print()
{
    // Every entry with its values, read in one go.
    history::Journal journal = m_dm.History();
    // Read afresh rather than taken from m_entries, so the report covers the history as it stands
    // when printing.
    const QList<history::Entry> entries = chbxPatient->isChecked()
                                              ? journal.patientHistory(m_subject.patient)
                                              : journal.recordHistory(m_subject.table, m_subject.key);
    ludora::report::PreviewDialog::showModal(history::historyReport(entries, subjectWords()), this);
}
