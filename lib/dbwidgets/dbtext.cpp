#include "lib/dbwidgets/dbtext.h"

namespace dbw {

DBText::DBText(QWidget* parent) : QLabel(parent), m_link(new FieldLink(this))
{
    setTextFormat(Qt::PlainText);
    connect(m_link, &FieldLink::changed, this, [this] { setText(m_link->displayText()); });
}

DBText::DBText(ds::DataSource* source, const QString& fieldName, QWidget* parent) : DBText(parent)
{
    setDataField(fieldName);
    setDataSource(source);
}

} // namespace dbw
