#include "lib/dbwidgets/griddelegate.h"

#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/datetyping.h"
#include "lib/dbwidgets/maskededit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace dbw {

namespace {

// The list in a cell. Letters typed on it while closed pick the first entry that starts with all that
// was typed so far ("Ar" is "Areia", not "Animais"); a choice in the open list is final.
class CellComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    bool isSearching() const { return m_searching; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QScopedValueRollback searching(m_searching, true);
        QComboBox::keyPressEvent(event);
    }

private:
    bool m_searching = false;
};

} // namespace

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
        auto* combo = new CellComboBox(parent);
        const ds::FieldDef& def = field->definition();
        const ds::DataSet* list = def.lookupDataSet;
        if (const ds::Field* result = list->isActive() ? list->findField(def.lookupResultField) : nullptr)
            for (int row = 0; row < list->rowCount(); ++row)
                combo->addItem(result->displayText(row));
        // A choice in the open list is final: write it at once, as a click in a list would. A letter
        // typed on the closed list only moves the choice; it is written when the cell is left.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (combo->isSearching())
                return;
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
    const bool typedDate = field->editMask().isEmpty() && field->type() == ds::FieldType::Date;
    mask->setEditMask(typedDate ? datetyping::kMask : field->editMask());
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
            auto* edit = static_cast<QLineEdit*>(editor);
            model->setData(index, mask->editMask().source() == datetyping::kMask
                                      ? datetyping::storedDateText(edit->displayText())
                                      : mask->storedText());
        },
        m_model->errorHandler());
}

} // namespace dbw
