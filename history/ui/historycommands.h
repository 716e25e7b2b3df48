#pragma once

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class Tdm;
namespace ds {
class DataSet;
}

// What the main window offers of the history of changes: "History…" of a record (the one in front, or
// the row of a grid), "Deleted records…", and a word in the status line after a delete of a patient's
// record, since the follow-up pages delete at once.
class THistoryCommands : public QObject
{
    Q_OBJECT

public:
    THistoryCommands(Tdm& dm, QWidget* window);

    // An action that shows the history of the current row of the dataset `record` gives when triggered.
    QAction* historyAction(std::function<ds::DataSet*()> record, QObject* parent);
    QAction* DeletedRecords1 = nullptr;

    // Shows the history of the current row of `data`.
    void showHistory(ds::DataSet* data);
    void showDeletedRecords();
    // Watches these datasets' deletes of stored rows, told through deleted().
    void watchDeletes(const QList<ds::DataSet*>& dataSets);
    // "Reassessment of 12/03/2024 deleted — Menu > Deleted records… brings it back".
    static QString deletedText(const QString& recordWords);

signals:
    void deleted(const QString& message);

private:
    QString patientWords() const;
    int currentPatient() const;

    Tdm& m_dm;
    QWidget* m_window;
};
