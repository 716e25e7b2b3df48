/*
 * Keeps a combo box's items and its selection in step with a bound field and a list dataset.
 * showField() is the one refresh path: it asks listSpec() which dataset, key field, result field
 * and target field apply, and lets fillList() rebuild the items only when the list is marked
 * stale. It then selects the item whose data equals the target's value. Changes in the followed
 * dataset and calls to setListDataSet() mark the list stale, while changes on the field link only
 * reselect. A user's choice goes through onActivated(), which writes the key and then refreshes
 * again.
 */
#include "lib/dbwidgets/dblookupcombobox.h"

#include "lib/dataset/values.h"
#include "lib/dbwidgets/errors.h"

namespace dbw {

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBLookupComboBox::showField);
    connect(m_link, &FieldLink::stateChanged, this, &DBLookupComboBox::showField);
    // activated is emitted only for a user's choice, so the index changes made inside showField()
    // never write back to the field.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::onActivated);
    showField();
}

DBLookupComboBox::DBLookupComboBox(ds::DataSource* source, const QString& fieldName, QWidget* parent)
    : DBLookupComboBox(parent)
{
    setDataField(fieldName);
    setDataSource(source);
}

void DBLookupComboBox::setListDataSet(ds::DataSet* list, const QString& keyField, const QString& resultField)
{
    m_explicitList = list;
    m_explicitKey = keyField;
    m_explicitResult = resultField;
    // Marked stale here because followList() returns early, without marking, when the same dataset
    // is set again with other field names.
    m_listStale = true;
    showField();
}

DBLookupComboBox::ListSpec DBLookupComboBox::listSpec() const
{
    ds::Field* f = m_link->field();
    if (!f)
        return {};
    // For a lookup field the key is written into the row's own key field named in the definition,
    // not into the lookup field; if findField() finds none, the target is null and onActivated()
    // refuses the choice.
    if (f->isLookup()) {
        const ds::FieldDef& def = f->definition();
        return {def.lookupDataSet, def.lookupKeyField, def.lookupResultField,
                f->dataSet().findField(def.keyField)};
    }
    if (m_explicitList)
        return {m_explicitList, m_explicitKey, m_explicitResult, f};
    return {};
}

void DBLookupComboBox::followList(ds::DataSet* list)
{
    // Following the same dataset again keeps its connections and leaves the stale flag as it was.
    if (m_followed == list)
        return;
    for (const auto& link : m_listLinks)
        disconnect(link);
    m_listLinks.clear();
    m_followed = list;
    m_listStale = true;
    if (!list)
        return;
    const auto refill = [this] {
        m_listStale = true;
        showField();
    };
    m_listLinks << connect(list, &ds::DataSet::reset, this, refill)
                << connect(list, &ds::DataSet::rowInserted, this, refill)
                << connect(list, &ds::DataSet::rowRemoved, this, refill)
                << connect(list, &ds::DataSet::rowMoved, this, refill)
                << connect(list, &ds::DataSet::rowChanged, this, refill);
}

void DBLookupComboBox::fillList()
{
    const ListSpec spec = listSpec();
    followList(spec.dataSet);
    // The items are only rebuilt after a list change, so a row move on the bound dataset just
    // reselects.
    if (!m_listStale)
        return;
    m_listStale = false;
    clear();
    // The list stays empty while the list dataset is missing or inactive, or when either named
    // field is not found.
    if (!spec.dataSet || !spec.dataSet->isActive())
        return;
    const ds::Field* key = spec.dataSet->findField(spec.keyField);
    const ds::Field* result = spec.dataSet->findField(spec.resultField);
    if (!key || !result)
        return;
    for (int row = 0; row < spec.dataSet->rowCount(); ++row)
        addItem(result->displayText(row), key->value(row));
}

void DBLookupComboBox::showField()
{
    // Blocks the combo's own signals while clear() and setCurrentIndex() run.
    const QSignalBlocker block(this);
    fillList();
    const ListSpec spec = listSpec();
    int shown = -1;
    // The index stays -1, showing no item, when there is no value, no target, an empty key or no
    // matching item.
    if (m_link->hasValue() && spec.target) {
        const QVariant key = spec.target->value();
        if (!ds::isEmptyValue(key))
            for (int i = 0; i < count() && shown < 0; ++i)
                if (ds::sameValue(itemData(i), key))
                    shown = i;
    }
    setCurrentIndex(shown);
    setEnabled(m_link->canModify() || m_link->hasValue());
}

void DBLookupComboBox::onActivated(int index)
{
    const ListSpec spec = listSpec();
    // A refused choice is undone by showing the field's value again.
    if (!m_link->canModify() || !spec.target) {
        showField();
        return;
    }
    const QVariant key = itemData(index);
    runReporting([&] { m_link->write([&](ds::Field&) { spec.target->setValue(key); }); });
    // Runs after a failed write as well, so the combo goes back to the value the field still
    // holds.
    showField();
}

} // namespace dbw
