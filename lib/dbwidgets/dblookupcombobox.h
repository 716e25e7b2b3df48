#pragma once

#include "lib/dbwidgets/fieldlink.h"

#include <QComboBox>
#include <QPointer>

namespace dbw {

// A drop-down list of the rows of a lookup dataset, by its result field in the dataset's row order;
// choosing one writes that row's key into the key field of the bound dataset. Bound to a lookup field,
// it takes the lookup dataset, key and result from the field's definition; bound to a plain field, it
// needs setListDataSet() and writes the chosen key into that field. The list follows the lookup
// dataset's changes.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    DBLookupComboBox(ds::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source) { m_link->setDataSource(source); }
    ds::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    const QString& dataField() const { return m_link->fieldName(); }
    ds::Field* field() const { return m_link->field(); }

    // For a plain key field: the dataset listed, its key field and the field shown.
    void setListDataSet(ds::DataSet* list, const QString& keyField, const QString& resultField);

    // The key of the item shown, null when none.
    QVariant currentKey() const { return currentData(); }

private:
    struct ListSpec
    {
        ds::DataSet* dataSet = nullptr;
        QString keyField;
        QString resultField;
        ds::Field* target = nullptr; // the field that receives the key
    };
    ListSpec listSpec() const;
    void followList(ds::DataSet* list);
    void fillList();
    void showField();
    void onActivated(int index);

    FieldLink* m_link;
    QPointer<ds::DataSet> m_explicitList;
    QString m_explicitKey;
    QString m_explicitResult;
    QPointer<ds::DataSet> m_followed;
    QList<QMetaObject::Connection> m_listLinks;
    bool m_listStale = true;
};

} // namespace dbw
