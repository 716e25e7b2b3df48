#include "lib/dbwidgets/maskededit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace dbw {

MaskedEditBehaviour::MaskedEditBehaviour(QLineEdit* edit) : QObject(edit), m_edit(edit)
{
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!m_settingText)
            m_modified = true;
    });
}

void MaskedEditBehaviour::setEditMask(const QString& mask)
{
    if (mask == m_mask.source())
        return;
    const QString stored = storedText();
    m_mask = EditMask(mask);
    m_form = &m_mask;
    m_settingText = true;
    m_edit->setInputMask(m_mask.lineEditMask());
    m_settingText = false;
    setStoredText(stored);
}

void MaskedEditBehaviour::showForm(const EditMask& form)
{
    if (&form == m_form)
        return;
    m_form = &form;
    m_settingText = true;
    m_edit->setInputMask(form.lineEditMask());
    m_settingText = false;
}

void MaskedEditBehaviour::setStoredText(const QString& stored)
{
    m_reference = stored;
    m_modified = false;
    showForm(m_mask.formFor(stored));
    const QString shown = m_form->shownText(stored);
    if (shown == (isMasked() ? m_edit->displayText() : m_edit->text()) && !m_edit->isModified())
        return; // setting the same text again lays it out again, for nothing
    m_settingText = true;
    m_edit->setText(shown);
    m_settingText = false;
}

QString MaskedEditBehaviour::storedText() const
{
    return isMasked() ? m_mask.compacted(m_form->storedText(m_edit->displayText())) : m_edit->text();
}

void MaskedEditBehaviour::validate() const
{
    if (!isMasked())
        return;
    // Judged in the form the value will be shown in: ten digits typed into the longer form of a phone
    // are a whole number of the shorter one.
    if (m_form->accepts(m_edit->displayText()))
        return;
    const QString stored = storedText();
    const EditMask& form = m_mask.formFor(stored);
    if (&form == m_form || !form.accepts(form.shownText(stored)))
        throw InputMaskError(QStringLiteral("Invalid input value '%1': the text does not fit its mask")
                                 .arg(m_edit->displayText()));
}

bool MaskedEditBehaviour::growIntoLongerForm(const QString& typed)
{
    const EditMask* longer = m_form->longerForm();
    if (!longer || typed.size() != 1 || m_edit->hasSelectedText())
        return false;
    const QString shown = m_edit->displayText();
    const QVector<EditMask::Position>& places = m_form->positions();
    QString chars;
    int placesBeforeCursor = 0;
    for (int i = 0; i < places.size(); ++i) {
        if (places[i].kind == EditMask::Kind::Separator)
            continue;
        const QChar c = i < shown.size() ? shown[i] : m_form->blank();
        if (c == m_form->blank() || c == u' ')
            return false; // room left in this form
        chars += c;
        if (i < m_edit->cursorPosition())
            ++placesBeforeCursor;
    }
    chars.insert(placesBeforeCursor, typed[0]);
    if (&m_mask.formFor(chars) != longer)
        return false;
    int lastPlace = int(longer->positions().size()) - 1;
    while (lastPlace >= 0 && longer->positions()[lastPlace].kind == EditMask::Kind::Separator)
        --lastPlace;
    if (lastPlace < 0 || !EditMask::fits(longer->positions()[lastPlace].kind, typed[0]))
        return false;
    showForm(*longer);
    m_settingText = true;
    m_edit->setText(longer->shownText(chars));
    m_settingText = false;
    // The caret after the character typed.
    int place = 0;
    int cursor = 0;
    for (const EditMask::Position& p : longer->positions()) {
        ++cursor;
        if (p.kind != EditMask::Kind::Separator && ++place == placesBeforeCursor + 1)
            break;
    }
    m_edit->setCursorPosition(cursor);
    m_modified = true;
    emit m_edit->textEdited(m_edit->text());
    return true;
}

bool MaskedEditBehaviour::revert()
{
    if (!m_modified)
        return false;
    setStoredText(m_reference);
    emit reverted();
    return true;
}

void MaskedEditBehaviour::checkOnLeave()
{
    if (!m_modified)
        return;
    const bool passed = runReporting(
        [this] {
            if (m_leaveCheck)
                m_leaveCheck();
            else
                validate();
        },
        m_errorHandler);
    if (!passed && m_edit)
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
}

bool MaskedEditBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return false;
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (escape && event->type() == QEvent::ShortcutOverride) {
        // Typing to take back keeps Esc from a window shortcut on the same key.
        if (!m_modified)
            return false;
        event->accept();
        return true;
    }
    if (escape)
        return revert();
    // An empty box takes what is typed from its first place, wherever the caret was put: the places
    // after it would drop the typing.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) && isMasked() &&
        !m_edit->hasSelectedText() && m_form->isBlank(m_edit->displayText()))
        m_edit->setCursorPosition(0);
    if (event->type() == QEvent::KeyPress && isMasked() && !m_edit->isReadOnly()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && growIntoLongerForm(key->text()))
            return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // A window taking over (a message box) or a pop-up menu is not the user leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            checkOnLeave();
    }
    return false;
}

} // namespace dbw
