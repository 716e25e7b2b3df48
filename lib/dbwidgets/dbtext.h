#pragma once

#include "lib/dbwidgets/fieldlink.h"

#include <QLabel>

namespace dbw {

// Shows a field's display text, read only; its accessible name is that text.
class DBText : public QLabel
{
    Q_OBJECT

public:
    explicit DBText(QWidget* parent = nullptr);
    DBText(ds::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source) { m_link->setDataSource(source); }
    ds::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    const QString& dataField() const { return m_link->fieldName(); }
    ds::Field* field() const { return m_link->field(); }

private:
    FieldLink* m_link;
};

} // namespace dbw
