#pragma once

#include "lib/dataset/datasource.h"
#include "lib/dbwidgets/errors.h"

#include <QPointer>
#include <QTableView>

namespace dbw {

class DataSetModel;

// A grid of the visible fields of a data source's dataset, edited in place, one line of text per row. Its
// current row and the dataset's follow each other: choosing a row moves the dataset, and a move the dataset
// refuses (a row that cannot be saved) puts the grid back and reports the error; a field the dataset asks the
// user to fill gets the grid's focus. Ctrl+Delete asks "Delete record?" and deletes the current row; Esc
// cancels the changes of the row. Both keys stay the grid's own: a window shortcut on the same key does not
// take them. When the focus leaves the grid, a new row whose cells were not edited is dropped (values the
// record rules put in do not count).
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DBGrid(QWidget* parent = nullptr);
    explicit DBGrid(ds::DataSource* source, QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    DataSetModel* dataSetModel() const { return m_model; }

    // Where refused moves and edits go (shown over the grid when unset).
    void setErrorHandler(ErrorHandler handler);

    // Reads the fields' visibility, titles and widths again, after they were changed in code.
    void refreshColumns();
    // Lays the column widths out again after columns were hidden or shown.
    void fitColumns() { applyColumnWidths(); }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ds::DataSet* dataSet() const;
    void followDataSet();
    void showCurrentRow();
    void moveDataSetTo(const QModelIndex& index);
    void focusField(ds::Field* field);
    void deleteCurrentRow();
    void applyColumnWidths();
    int firstShownColumn() const;
    void fitRowsToText();
    void onFocusChanged(QWidget* old, QWidget* now);
    void report(const std::exception& error);

    DataSetModel* m_model;
    QPointer<ds::DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    ErrorHandler m_errorHandler;
    bool m_syncing = false;
    QMetaObject::Connection m_focusLink;
};

} // namespace dbw
