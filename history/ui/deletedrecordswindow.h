#pragma once

#include "history/journal.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class Tdm;

// The current patient's deleted rows (sessions with their toys, follow-up rows, family rows), with who
// deleted them and when; Restore puts the chosen one back as it was. An administrator may also list the
// deleted patients and bring one back with the rows deleted with it.
class TDeletedRecordsWindow : public QDialog
{
    Q_OBJECT

public:
    // `patient`: the current patient's number (0: none), `patientWords` its name and number.
    TDeletedRecordsWindow(Tdm& dm, int patient, const QString& patientWords, QWidget* parent = nullptr);

    enum class Listing
    {
        PatientRecords,
        DeletedPatients
    };
    void list(Listing listing);
    const QList<history::DeletedRecord>& records() const { return m_records; }
    // Brings back the record of that row of the list; its message tells what came back.
    void restore(int row);

signals:
    // Rows came back: the patient's records should be read again (`patient`: whose).
    void restored(int patient);

private:
    Listing listing() const;

    Tdm& m_dm;
    int m_patient;
    QList<history::DeletedRecord> m_records;
    QComboBox* cbxListing = nullptr;
    QTreeWidget* lstDeleted = nullptr;
    QPushButton* btnRestore = nullptr;
};
