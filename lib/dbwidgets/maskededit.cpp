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
    m_settingText = true;
    m_edit->setInputMask(m_mask.lineEditMask());
    m_settingText = false;
    setStoredText(stored);
}

void MaskedEditBehaviour::setStoredText(const QString& stored)
{
    m_reference = stored;
    m_modified = false;
    const QString shown = m_mask.shownText(stored);
    if (shown == m_edit->text() && !m_edit->isModified())
        return; // setting the same text again lays it out again, for nothing
    m_settingText = true;
    m_edit->setText(shown);
    m_settingText = false;
}

QString MaskedEditBehaviour::storedText() const
{
    return isMasked() ? m_mask.storedText(m_edit->displayText()) : m_edit->text();
}

void MaskedEditBehaviour::validate() const
{
    if (isMasked() && !m_mask.accepts(m_edit->displayText()))
        throw InputMaskError(QStringLiteral("Invalid input value '%1': the text does not fit its mask")
                                 .arg(m_edit->displayText()));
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
    if (event->type() == QEvent::FocusOut) {
        // A window taking over (a message box) or a pop-up menu is not the user leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            checkOnLeave();
    }
    return false;
}

} // namespace dbw
