#include "lib/dbwidgets/dbtext.h"

namespace dbw {

DBText::DBText(QWidget* parent) : QLabel(parent), m_link(new FieldLink(this))
{
    setTextFormat(Qt::PlainText);
    // A text shown reads as itself to a screen reader, not as its field's label.
    connect(m_link, &FieldLink::changed, this, [this] {
        setText(m_link->displayText());
        setAccessibleName(text());
    });
}

DBText::DBText(ds::DataSource* source, const QString& fieldName, QWidget* parent) : DBText(parent)
{
    setDataField(fieldName);
    setDataSource(source);
}

} // namespace dbw
