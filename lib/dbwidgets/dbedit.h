#pragma once

#include "lib/dbwidgets/fieldlink.h"
#include "lib/dbwidgets/maskededit.h"

#include <QLineEdit>

namespace dbw {

// An edit box bound to a field. Typing sets the field (the dataset goes into edit state); the box
// takes its maximum length and edit mask from the field. Leaving it with text that does not fit the
// mask, or cannot be converted to the field's type, reports the error and keeps the focus; Esc puts
// back the value the field had before the typing. Text cut to the field's length (a longer paste) is
// told to the user at once, before anything is saved.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);
    DBEdit(ds::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source) { m_link->setDataSource(source); }
    ds::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    const QString& dataField() const { return m_link->fieldName(); }
    ds::Field* field() const { return m_link->field(); }

    // A read-only box never writes, whatever its field allows.
    void setReadOnlyBox(bool readOnly);
    const EditMask& editMask() const { return m_mask->editMask(); }
    // Where failures on leaving the box go (the application's reporter when unset).
    void setErrorHandler(ErrorHandler handler) { m_mask->setErrorHandler(std::move(handler)); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField();
    void onTextEdited();
    void writeTyped();
    void restoreField();
    void tellTextWasCut();

    FieldLink* m_link;
    MaskedEditBehaviour* m_mask;
    bool m_readOnlyBox = false;
    bool m_typing = false;      // typed since the field was last shown or the box was left
    bool m_typedWritten = true; // the field holds what was typed
    QVariant m_valueBeforeTyping;
    bool m_cutTold = false; // the user was told this typing did not fit
};

} // namespace dbw
