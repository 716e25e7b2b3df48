#pragma once

#include "lib/dataset/datasource.h"
#include "lib/dbwidgets/errors.h"

#include <QAction>
#include <QPointer>

namespace dbw {

// One command on the dataset behind a data source: First, Prior, Next, Last, Insert (at the current
// row), Append (the grid's "New", at the end), Delete, Post ("Save") or Cancel. The data source can be
// changed at any time; the enabled state follows the dataset:
//   First, Prior  open and not at the first row      Next, Last  open and not at the last row
//   Insert, New   open (a one-row dataset: empty)    Delete      open and not empty
//   Save, Cancel  open and a row is being edited or inserted
// A failure goes to the error handler, by default shown through the prompt handler over the action's
// parent window; no exception leaves the action. Delete asks its confirmation question first when one
// is set. executed() follows every run that
// ended without error.
//
// A page may edit several records at once (a father and a mother, a session and its toys): Save and
// Cancel then act on all of the page's records, not only on the bound one. Save is enabled while any
// of them is being edited and saves each in the page's order, stopping at the first that is refused;
// Cancel discards the one being edited, and asks about each when several are.
class DataSetAction : public QAction
{
    Q_OBJECT

public:
    enum class Kind
    {
        First,
        Prior,
        Next,
        Last,
        Insert,
        Append,
        Delete,
        Post,
        Cancel
    };
    Q_ENUM(Kind)

    explicit DataSetAction(Kind kind, QObject* parent = nullptr);
    DataSetAction(Kind kind, ds::DataSource* source, QObject* parent = nullptr);

    // One record of a page, named in the user's words ("the father").
    struct PageRecord
    {
        ds::DataSource* source = nullptr;
        QString name;
    };

    Kind kind() const { return m_kind; }
    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    ds::DataSet* dataSet() const { return m_source ? m_source->dataSet() : nullptr; }
    // The records of the page in front, in its order; none: the bound record alone.
    void setPageRecords(const QList<PageRecord>& records);
    // The page's records being edited now, in the page's order (the bound one among them).
    QList<PageRecord> editedRecords() const;

    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    // A question asked before deleting ("Delete session?"); empty: delete at once.
    void setConfirmation(const QString& question) { m_confirmation = question; }

    // Whether the action can run on this dataset now.
    static bool isAvailable(Kind kind, const ds::DataSet* dataSet);
    static QString defaultText(Kind kind);

    void updateEnabled();

signals:
    void executed();

private:
    void execute();
    bool actsOnThePage() const;
    void saveThePage();
    void cancelOnThePage();
    void perform(ds::DataSet& data);
    QWidget* parentWidget() const;
    void reportFailure(ds::DataSet& data, const std::exception& error);

    Kind m_kind;
    QPointer<ds::DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    QList<QPointer<ds::DataSource>> m_pageSources;
    QStringList m_pageNames;
    QList<QMetaObject::Connection> m_pageLinks;
    ErrorHandler m_errorHandler;
    QString m_confirmation;
};

} // namespace dbw
