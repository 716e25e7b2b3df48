#include "lib/dbwidgets/dbedit.h"

#include "lib/dbwidgets/datetyping.h"
#include "lib/interaction/prompts.h"

namespace dbw {

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), m_link(new FieldLink(this)), m_mask(new MaskedEditBehaviour(this))
{
    connect(m_link, &FieldLink::changed, this, &DBEdit::showField);
    connect(m_link, &FieldLink::stateChanged, this, &DBEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    // Text put in by assistive technology (dictation, braille input) arrives through setText, not as
    // typing; it is stored as typed text is.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_mask->isSettingText() || isModified())
            return;
        m_mask->setModified(true);
        onTextEdited();
    });
    connect(m_mask, &MaskedEditBehaviour::reverted, this, &DBEdit::restoreField);
    connect(this, &QLineEdit::inputRejected, this, &DBEdit::tellTextWasCut);
    m_mask->setLeaveCheck([this] {
        m_mask->validate();
        if (!m_typedWritten)
            writeTyped();
        m_mask->setModified(false);
        m_typing = false;
    });
    // A save started elsewhere (a tool button that takes no focus) checks and writes the typing first.
    m_link->setRecordUpdater([this] {
        if (!m_mask->isModified())
            return;
        m_mask->validate();
        if (!m_typedWritten)
            writeTyped();
    });
    showField();
}

DBEdit::DBEdit(ds::DataSource* source, const QString& fieldName, QWidget* parent) : DBEdit(parent)
{
    setDataField(fieldName);
    setDataSource(source);
}

void DBEdit::setReadOnlyBox(bool readOnly)
{
    m_readOnlyBox = readOnly;
    showField();
}

void DBEdit::showField()
{
    const ds::Field* f = m_link->field();
    m_mask->setEditMask(!f                                                            ? QString()
                        : f->editMask().isEmpty() && f->type() == ds::FieldType::Date ? datetyping::kMask
                                                                                      : f->editMask());
    const int length = f && f->type() == ds::FieldType::Text && f->size() > 0 ? f->size() : 32767;
    if (!m_mask->isMasked() && maxLength() != length)
        setMaxLength(length); // sets the text again: only when it changes
    setReadOnly(m_readOnlyBox || !m_link->canModify());
    m_mask->setStoredText(m_link->displayText());
    m_typedWritten = true;
    m_typing = false;
    m_cutTold = false;
}

void DBEdit::tellTextWasCut()
{
    const ds::Field* f = m_link->field();
    if (m_cutTold || m_mask->isMasked() || !f || text().size() < maxLength())
        return;
    m_cutTold = true;
    prompts::message(this,
                     QStringLiteral("%1 holds at most %2 characters: the text was cut to fit.")
                         .arg(f->displayLabel())
                         .arg(maxLength()),
                     prompts::Icon::Warning);
}

void DBEdit::onTextEdited()
{
    if (!m_link->canModify() || m_readOnlyBox) {
        showField();
        return;
    }
    if (!m_typing)
        m_valueBeforeTyping = m_link->hasValue() ? m_link->field()->value() : QVariant();
    const QString typed = m_mask->storedText();
    const int cursor = cursorPosition();
    if (!runReporting([this] { m_link->write([](ds::Field&) {}); })) {
        showField(); // the dataset refused to start editing
        return;
    }
    if (m_mask->storedText() != typed) {
        // Starting the edit showed the row afresh (a new row, when the dataset was empty): the typing stays.
        m_mask->setStoredText(typed);
        m_mask->setModified(true);
        setCursorPosition(cursor);
    }
    m_typing = true;
    m_typedWritten = false;
    try {
        writeTyped();
    } catch (const std::exception&) {
        // Text that cannot be converted yet (a date half typed) waits for the leave check.
    }
}

void DBEdit::writeTyped()
{
    m_link->write([this](ds::Field& f) {
        // A date typed as in every date box of the program, digits alone included.
        f.setText(m_mask->editMask().source() == datetyping::kMask ? datetyping::storedDateText(displayText())
                                                                   : m_mask->storedText());
    });
    m_typedWritten = true;
}

void DBEdit::restoreField()
{
    if (!m_link->hasValue())
        return;
    runReporting([this] { m_link->write([this](ds::Field& f) { f.setValue(m_valueBeforeTyping); }); });
    showField();
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    // The display text may depend on the focus (a number shown with its year while not edited).
    if (!m_mask->isModified())
        showField();
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_mask->isModified())
        showField();
}

} // namespace dbw
