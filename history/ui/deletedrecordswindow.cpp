/*
 * Builds the deleted-records dialog: a combo choosing which listing to show, a list of deleted
 * rows with when and by whom, and a Restore button. Changing the combo reloads the list through
 * list(), which reads the rows from the history journal into m_records. The tree's rows keep the
 * order of m_records, so restore() can use the current tree row as an index into m_records. After
 * a restore the list is read again, restored() is emitted with the patient the journal reports,
 * and the journal's message is shown.
 */
#include "history/ui/deletedrecordswindow.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDeletedRecordsWindow::TDeletedRecordsWindow(Tdm& dm, int patient, const QString& patientWords, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_patient(patient)
{
    setObjectName(QStringLiteral("frmDeletedRecords"));
    setWindowTitle(QStringLiteral("Deleted records"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    cbxListing = new QComboBox(this);
    cbxListing->setObjectName(QStringLiteral("cbxListing"));
    // The patient entry is added only when a patient is current, so index 0 means patient records
    // only then; listing() and list() both rely on this.
    if (patient > 0)
        cbxListing->addItem(QStringLiteral("Deleted records of %1").arg(patientWords));
    // An unknown session counts as an administrator here, so the deleted-patients entry is offered
    // when no user is known.
    const bool administrator = m_dm.session().administrator() || !m_dm.session().known();
    if (administrator)
        cbxListing->addItem(QStringLiteral("Deleted patients"));
    layout->addWidget(cbxListing);
    lstDeleted = new QTreeWidget(this);
    lstDeleted->setObjectName(QStringLiteral("lstDeleted"));
    lstDeleted->setRootIsDecorated(false);
    lstDeleted->setHeaderLabels({QStringLiteral("Record"), QStringLiteral("Deleted on"), QStringLiteral("Deleted by")});
    layout->addWidget(lstDeleted, 1);
    auto* note = new QLabel(QStringLiteral("Restore puts the record back as it was, under its own number when that "
                                           "is free. Bringing it back is kept in the history too."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    btnRestore = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::ActionRole);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        // indexOfTopLevelItem gives -1 when nothing is current, and restore() ignores that row.
        dbw::guarded(this, [this] { restore(lstDeleted->indexOfTopLevelItem(lstDeleted->currentItem())); });
    });
    connect(cbxListing, &QComboBox::currentIndexChanged, this,
            [this] { dbw::guarded(this, [this] { list(listing()); }); });
    connect(lstDeleted, &QTreeWidget::currentItemChanged, this,
            [this] { btnRestore->setEnabled(lstDeleted->currentItem() != nullptr); });
    // With no patient and no administrator the combo is empty, and this first listing shows
    // nothing.
    list(listing());
}

TDeletedRecordsWindow::Listing TDeletedRecordsWindow::listing() const
{
    // Without a current patient the only possible item is Deleted patients, so any index maps to
    // it; with patient 15 and index 1 the result is DeletedPatients.
    return m_patient > 0 && cbxListing->currentIndex() == 0 ? Listing::PatientRecords : Listing::DeletedPatients;
}

void TDeletedRecordsWindow::list(Listing which)
{
    // Gives the wanted listing's combo index: DeletedPatients sits at 0 without a patient and at 1
    // with one.
    const int index = which == Listing::PatientRecords || m_patient <= 0 ? 0 : 1;
    // Setting the index fires currentIndexChanged, whose handler calls list() again with a
    // matching index, so returning here lists only once. An index past the count (DeletedPatients
    // for a non-administrator with a patient: index 1, count 1) falls through and lists what the
    // combo shows.
    if (index < cbxListing->count() && cbxListing->currentIndex() != index) {
        cbxListing->setCurrentIndex(index); // lists through its signal
        return;
    }
    lstDeleted->clear();
    m_records.clear();
    // An empty combo leaves m_records empty.
    if (cbxListing->count() > 0)
        m_records = listing() == Listing::PatientRecords ? m_dm.History().deletedRecords(m_patient)
                                                         : m_dm.History(true).deletedPatients();
    for (const history::DeletedRecord& r : m_records)
        lstDeleted->addTopLevelItem(new QTreeWidgetItem(
            {r.words, r.entry.when.toString(QStringLiteral("dd/MM/yyyy hh:mm")), history::whoWords(r.entry)}));
    lstDeleted->resizeColumnToContents(0);
    lstDeleted->resizeColumnToContents(1);
    // Making the first row current fires currentItemChanged, which enables Restore; the line below
    // also covers an empty list.
    if (lstDeleted->topLevelItemCount() > 0)
        lstDeleted->setCurrentItem(lstDeleted->topLevelItem(0));
    btnRestore->setEnabled(lstDeleted->currentItem() != nullptr);
}

void TDeletedRecordsWindow::restore(int row)
{
    // Rejects -1 and any row beyond the records read.
    if (row < 0 || row >= m_records.size())
        return;
    // Copied, because list() below clears m_records.
    const history::DeletedRecord chosen = m_records[row];
    const history::Restored done = listing() == Listing::PatientRecords
                                       ? m_dm.History().restore(chosen.entry.id, m_patient)
                                       : m_dm.History(true).restorePatient(chosen.entry.id);
    // Read again so the list matches the journal after the restore, before anyone is told.
    list(listing());
    emit restored(done.patient);
    prompts::message(this, done.message);
}
