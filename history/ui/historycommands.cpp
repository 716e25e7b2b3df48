/*
 * Connects the main window's history commands to the data module. Actions open the History dialog
 * for a dataset's current row and the Deleted records dialog, and watchers turn deletes of stored
 * rows into a status message sent through deleted(). A row's values are taken as history text by
 * column, and the journal uses them to find the record's key and its words. The current patient
 * comes from the data module's patient query and ties register and clinical records to the
 * patient's file. A restore in the deleted records dialog makes the data module read that patient
 * again.
 */
#include "history/ui/historycommands.h"

#include "accounts/roles.h"
#include "data/dmodule.h"
#include "history/recordwords.h"
#include "history/ui/deletedrecordswindow.h"
#include "history/ui/historywindow.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"

#include <QAction>

namespace {

// The row's values by column, as the history keeps them.
history::Values rowValues(const ds::DataSet& d, int row)
{
    // Lookup fields are left out; every other field gives its name and its value as text, in field
    // order.
    history::Values values;
    for (int i = 0; i < d.fieldCount(); ++i) {
        const ds::Field* f = d.field(i);
        if (!f->isLookup())
            values.append({f->fieldName(), history::valueText(d.value(row, i))});
    }
    return values;
}

} // namespace

THistoryCommands::THistoryCommands(Tdm& dm, QWidget* window) : QObject(window), m_dm(dm), m_window(window)
{
    DeletedRecords1 = new QAction(QStringLiteral("Deleted records\u2026"), this);
    DeletedRecords1->setObjectName(QStringLiteral("DeletedRecords1"));
    connect(DeletedRecords1, &QAction::triggered, this, &THistoryCommands::showDeletedRecords);
}

QAction* THistoryCommands::historyAction(std::function<ds::DataSet*()> record, QObject* parent)
{
    auto* a = new QAction(QStringLiteral("History\u2026"), parent);
    a->setObjectName(QStringLiteral("History1"));
    // `record` is called only when the action fires, so the dataset in front at that moment is
    // used; an empty function leads to the "choose a saved record" prompt.
    connect(a, &QAction::triggered, this, [this, record] { showHistory(record ? record() : nullptr); });
    return a;
}

int THistoryCommands::currentPatient() const
{
    // Gives 0 when the patient query is closed or has no ID field, and callers treat 0 as no
    // patient.
    return m_dm.qryPaciente.isActive() && m_dm.qryPacienteID ? int(m_dm.qryPacienteID->asInteger()) : 0;
}

QString THistoryCommands::patientWords() const
{
    // Gives text such as "Ana Lima (15)".
    return QStringLiteral("%1 (%2)").arg(m_dm.qryPacienteNOME->asString()).arg(currentPatient());
}

void THistoryCommands::showHistory(ds::DataSet* data)
{
    dbw::guarded(m_window, [&] {
        // A missing, closed or empty dataset, or a row still being inserted, has no saved history
        // to show.
        if (!data || !data->isActive() || data->isEmpty() || data->state() == ds::DataSet::State::Insert) {
            prompts::message(m_window, QStringLiteral("Choose a saved record first: its history is shown."));
            return;
        }
        const QString table = m_dm.TableOf(*data);
        HistorySubject subject;
        subject.table = table;
        const history::Values values = rowValues(*data, data->currentRow());
        // keyOf asks for each key column by name; a column that is missing or null gives a null
        // QVariant.
        subject.key = m_dm.History().keyOf(table, [&](const QString& column) {
            const history::Value* v = history::findValue(values, column);
            return v && v->text ? QVariant(*v->text) : QVariant();
        });
        subject.words = history::recordWords(table, subject.key, values);
        // Only register and clinical tables are tied to the current patient, and that tie shows
        // the window's "every record" check box.
        if (accounts::registerTables().contains(table) || accounts::clinicalTables().contains(table)) {
            subject.patient = currentPatient();
            subject.patientWords = patientWords();
        }
        THistoryWindow window(m_dm, subject, m_window);
        window.exec();
    });
}

void THistoryCommands::showDeletedRecords()
{
    dbw::guarded(m_window, [&] {
        const int patient = currentPatient();
        // The patient's words are built only when there is a patient.
        TDeletedRecordsWindow window(m_dm, patient, patient > 0 ? patientWords() : QString(), m_window);
        connect(&window, &TDeletedRecordsWindow::restored, this,
                [this](int number) { dbw::guarded(m_window, [&] { m_dm.ReadPatientAgain(number); }); });
        window.exec();
    });
}

QString THistoryCommands::deletedText(const QString& recordWords)
{
    return QStringLiteral("%1 deleted \u2014 Menu > Deleted records\u2026 brings it back").arg(recordWords);
}

void THistoryCommands::watchDeletes(const QList<ds::DataSet*>& dataSets)
{
    for (ds::DataSet* d : dataSets)
        connect(d, &ds::DataSet::aboutToRemoveRow, this, [this, d](int row) {
            // A new row dropped before it was saved is no deletion.
            if (d->state() != ds::DataSet::State::Browse)
                return;
            // The record's words are built with an empty key.
            const QString table = m_dm.TableOf(*d);
            const QString words = history::recordWords(table, QString(), rowValues(*d, row));
            // A deleted patient gets its own message, because only an administrator gets the
            // deleted-patients listing.
            emit deleted(table == u"PACIENTE" ? QStringLiteral("%1 deleted \u2014 an administrator brings it back "
                                                               "with Menu > Deleted records\u2026")
                                                    .arg(words)
                                              : deletedText(words));
        });
}
