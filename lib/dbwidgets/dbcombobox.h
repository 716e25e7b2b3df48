#pragma once

#include "lib/dbwidgets/fieldlink.h"

#include <QComboBox>

namespace dbw {

// A drop-down list of fixed texts bound to a field: it shows the item equal to the field's display
// text (none when no item matches) and writes the chosen item's text through the field's text entry,
// so the field converts it ("Active" to its code).
class DBComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DBComboBox(QWidget* parent = nullptr);
    DBComboBox(ds::DataSource* source, const QString& fieldName, const QStringList& items,
               QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source) { m_link->setDataSource(source); }
    ds::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    const QString& dataField() const { return m_link->fieldName(); }
    ds::Field* field() const { return m_link->field(); }
    void setItems(const QStringList& items);

private:
    void showField();
    void onActivated(int index);

    FieldLink* m_link;
};

} // namespace dbw
