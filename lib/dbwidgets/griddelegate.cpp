#include "lib/dbwidgets/griddelegate.h"

#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/maskededit.h"

#include <QComboBox>
#include <QLineEdit>

namespace dbw {

GridDelegate::GridDelegate(DataSetModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const ds::Field* field = m_model->fieldAt(index.column());
    if (!field)
        return nullptr;
    if (field->isLookup()) {
        auto* combo = new QComboBox(parent);
        const ds::FieldDef& def = field->definition();
        const ds::DataSet* list = def.lookupDataSet;
        if (const ds::Field* result = list->isActive() ? list->findField(def.lookupResultField) : nullptr)
            for (int row = 0; row < list->rowCount(); ++row)
                combo->addItem(result->displayText(row));
        // A choice is final: write it at once, as a click in a list would.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            emit const_cast<GridDelegate*>(this)->commitData(combo);
            emit const_cast<GridDelegate*>(this)->closeEditor(combo);
        });
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    auto* mask = new MaskedEditBehaviour(edit);
    mask->setObjectName(QStringLiteral("mask"));
    mask->setLeaveCheck([] {}); // the grid decides what leaving a cell means
    mask->setEditMask(field->editMask());
    if (!mask->isMasked() && field->type() == ds::FieldType::Text && field->size() > 0)
        edit->setMaxLength(field->size());
    Q_UNUSED(option);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
        return;
    }
    if (auto* mask = editor->findChild<MaskedEditBehaviour*>(QStringLiteral("mask")))
        mask->setStoredText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText());
        return;
    }
    auto* mask = editor->findChild<MaskedEditBehaviour*>(QStringLiteral("mask"));
    if (!mask)
        return;
    if (!mask->isModified())
        return; // nothing typed: the row stays as it was
    runReporting(
        [&] {
            mask->validate();
            model->setData(index, mask->storedText());
        },
        m_model->errorHandler());
}

} // namespace dbw
