/*
 * Binds a control to a field by name through a data source; field() looks the field up again on
 * every call. setDataSource rewires the source's signals to this object, which turns them into
 * changed(wholeRow), stateChanged or a focus request. write() sets m_writing around the caller's
 * change, so the echo of that change is not reported back. Every changed signal also refreshes the
 * control's automatic accessible name.
 */
#include "lib/dbwidgets/fieldlink.h"

#include <QWidget>

namespace dbw {

FieldLink::FieldLink(QWidget* control) : QObject(control), m_control(control)
{
    // Connected in the constructor, so the first changed(true) from setDataSource or setFieldName
    // already names the control.
    connect(this, &FieldLink::changed, this, &FieldLink::updateAccessibleName);
}

void FieldLink::setDataSource(ds::DataSource* source)
{
    if (m_source == source)
        return;
    // The old connections are cut before switching, so a former source can no longer emit into
    // this link.
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    // The updater is taken off the old source and, below, registered again with the new one.
    if (m_source)
        m_source->removeRecordUpdater(this);
    m_source = source;
    if (source) {
        if (m_updater)
            source->setRecordUpdater(this, m_updater);
        m_links << connect(source, &ds::DataSource::dataChanged, this, &FieldLink::onDataChanged)
                << connect(source, &ds::DataSource::dataSetChanged, this, [this] { emit changed(true); })
                << connect(source, &ds::DataSource::stateChanged, this,
                           [this](ds::DataSet::State state) {
                               if (!m_writing)
                                   emit stateChanged(state);
                           })
                << connect(source, &ds::DataSource::focusFieldRequested, this, &FieldLink::onFocusRequested)
                << connect(source, &QObject::destroyed, this, [this] { emit changed(true); });
    }
    emit changed(true);
}

void FieldLink::setRecordUpdater(std::function<void()> updater)
{
    m_updater = std::move(updater);
    if (m_source)
        m_source->setRecordUpdater(this, m_updater);
}

void FieldLink::setFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    emit changed(true);
}

ds::DataSet* FieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

ds::Field* FieldLink::field() const
{
    const ds::DataSet* data = dataSet();
    return data && !m_fieldName.isEmpty() ? data->findField(m_fieldName) : nullptr;
}

bool FieldLink::hasValue() const
{
    const ds::DataSet* data = dataSet();
    // field() is non-null only when dataSet() is, so data is never null when it is dereferenced.
    return field() && data->isActive() && data->currentRow() >= 0;
}

bool FieldLink::canModify() const
{
    const ds::Field* f = field();
    return f && f->dataSet().isActive() && !f->isReadOnly();
}

QString FieldLink::displayText() const
{
    return hasValue() ? field()->displayText() : QString();
}

void FieldLink::write(const std::function<void(ds::Field&)>& write)
{
    ds::Field* f = field();
    if (!f)
        return;
    // The flag is saved and restored rather than reset to false, so a write nested inside `write`
    // leaves it set for the outer call, on the normal path and on the throwing one.
    const bool wasWriting = m_writing;
    m_writing = true;
    try {
        f->dataSet().edit();
        write(*f);
    } catch (...) {
        m_writing = wasWriting;
        throw;
    }
    m_writing = wasWriting;
}

bool FieldLink::names(const ds::Field* f) const
{
    const ds::Field* mine = field();
    if (!f || !mine)
        return false;
    if (f == mine)
        return true;
    // A lookup control stands for the key field it writes.
    return mine->isLookup() && &f->dataSet() == &mine->dataSet() &&
           f->fieldName().compare(mine->definition().keyField, Qt::CaseInsensitive) == 0;
}

void FieldLink::onDataChanged(ds::Field* f)
{
    // A null field stands for the whole row, which is reported even during this link's own write.
    if (!f) {
        emit changed(true);
        return;
    }
    if (!m_writing && names(f))
        emit changed(false);
}

void FieldLink::onFocusRequested(ds::Field* f)
{
    if (names(f) && m_control->isEnabled())
        m_control->setFocus(Qt::OtherFocusReason);
}

void FieldLink::updateAccessibleName()
{
    const ds::Field* f = field();
    const QString label = f ? f->displayLabel() : QString();
    // m_autoName remembers the last label set here, so a name the program gave the control itself
    // is never overwritten.
    if (m_control->accessibleName().isEmpty() || m_control->accessibleName() == m_autoName) {
        m_control->setAccessibleName(label);
        m_autoName = label;
    }
}

} // namespace dbw
