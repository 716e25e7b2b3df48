/*
 * Binds a combo box of fixed texts to a field through a FieldLink: the link's changes reselect the
 * item, and a user's pick is written as text into the field.
 */
#include "lib/dbwidgets/dbcombobox.h"

#include "lib/dbwidgets/errors.h"

namespace dbw {

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBComboBox::showField);
    connect(m_link, &FieldLink::stateChanged, this, &DBComboBox::showField);
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    showField();
}

DBComboBox::DBComboBox(ds::DataSource* source, const QString& fieldName, const QStringList& items,
                       QWidget* parent)
    : DBComboBox(parent)
{
    setItems(items);
    setDataField(fieldName);
    setDataSource(source);
}

void DBComboBox::setItems(const QStringList& items)
{
    // Signals stay blocked so the box's own refill emits none of its index signals.
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    showField();
}

void DBComboBox::showField()
{
    const QSignalBlocker block(this);
    // The box stays enabled while the field can be written or has a value to show.
    setEnabled(m_link->canModify() || m_link->hasValue());
    setCurrentIndex(m_link->hasValue() ? findText(m_link->displayText(), Qt::MatchFixedString) : -1);
}

void DBComboBox::onActivated(int index)
{
    if (!m_link->canModify()) {
        showField();
        return;
    }
    const QString text = itemText(index);
    // A failed write is reported; the next call then shows whatever the field holds, so the box
    // never keeps a refused pick.
    runReporting([&] { m_link->write([&](ds::Field& f) { f.setText(text); }); });
    showField();
}

} // namespace dbw
