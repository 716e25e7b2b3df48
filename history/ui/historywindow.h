#pragma once

#include "history/journal.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class Tdm;

// What a History window shows the history of: one record, within its patient's file when it has one.
struct HistorySubject
{
    QString table;
    QString key;
    QString words;        // "Session of 12/03/2024"
    int patient = 0;      // 0: not a patient's record
    QString patientWords; // "Ana Lima (15)"
};

// Who did what to a record and when, newest first; for a change each changed field before and after,
// memos whole. "Every record of the patient" widens it to the patient's whole file. Print shows the
// history as a report in the preview, which prints it and exports it to PDF.
class THistoryWindow : public QDialog
{
    Q_OBJECT

public:
    THistoryWindow(Tdm& dm, HistorySubject subject, QWidget* parent = nullptr);

    // Reads the history again (the whole patient's when `wholePatient`).
    void load(bool wholePatient);
    const QList<history::Entry>& entries() const { return m_entries; }
    // The entries as the report prints them.
    void print();

private:
    void showDetails();
    QString subjectWords() const;

    Tdm& m_dm;
    HistorySubject m_subject;
    QList<history::Entry> m_entries;
    QLabel* lblSubject = nullptr;
    QCheckBox* chbxPatient = nullptr;
    QTreeWidget* lstHistory = nullptr;
    QPlainTextEdit* mmoDetails = nullptr;
};
