#pragma once

#include <QStyledItemDelegate>

namespace dbw {

class DataSetModel;

// Cell editors of a data grid: a drop-down of the lookup dataset's values for a lookup field, else a
// line edit with the field's edit mask and maximum length.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridDelegate(DataSetModel* model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataSetModel* m_model;
};

} // namespace dbw
