#pragma once

#include "lib/dataset/datasource.h"

#include <QDialog>

class QToolBar;

namespace dbw {
class DBGrid;
class DataSetAction;
} // namespace dbw

// The grid window over one lookup table: the grid shows every field but the row number, and the tool bar
// beneath moves through the rows, inserts, deletes, saves and cancels. The window has no rules of its own;
// what happens to a row is the dataset's business. A refused save or delete is shown and the window stays
// open with the dataset as it was.
class TfrmTabela : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTabela(QWidget* parent = nullptr);

    ds::DataSource DataSource1;
    dbw::DBGrid* DBGrid1 = nullptr;
    QToolBar* ToolBar1 = nullptr;

private:
    void addAction(dbw::DataSetAction* action, const QString& caption, QIcon icon);
};

// Shows `dataSet` in a new modal table editor captioned `caption`, opening the dataset first if it is
// closed (an open one keeps its current row and any pending change), with its ID field hidden for good.
// The editor belongs to no window; it opens centred over `centreOver` when one is given. The dataset stays
// open afterwards, for the lookup lists of the pages.
void OpenTableEditor(const QString& caption, ds::DataSet& dataSet, QWidget* centreOver = nullptr);
