#pragma once

#include "lib/dataset/dataset.h"
#include "lib/dbwidgets/errors.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace dbw {

// A table model of a dataset's visible fields: one row per dataset row, column titles from the
// fields' display labels, cells from their display text. Editing a cell moves the dataset to that
// row and enters the text through the field. Row inserts, removals and moves of the dataset are
// passed on one by one; only opening, closing and re-reading reset the model.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(ds::DataSet* dataSet);
    ds::DataSet* dataSet() const { return m_dataSet; }
    ds::Field* fieldAt(int column) const;
    int columnOf(const ds::Field* field) const;

    // Reads which fields are visible again; resets the model only when that changed.
    void syncColumns();
    // True while the dataset's rows are being inserted, removed, moved or reset.
    bool isChangingRows() const { return m_changingRows; }

    // Where a refused edit goes (the application's reporter when unset).
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    const ErrorHandler& errorHandler() const { return m_errorHandler; }

    // The rows the dataset has read; where it read only its first ones, views fetch the others.
    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVector<int> visibleFields() const;
    void follow(ds::DataSet* dataSet);

    QPointer<ds::DataSet> m_dataSet;
    QVector<int> m_columns; // field index of each column
    QList<QMetaObject::Connection> m_links;
    bool m_changingRows = false;
    ErrorHandler m_errorHandler;
};

} // namespace dbw
