#pragma once

#include "lib/dbwidgets/editmask.h"
#include "lib/dbwidgets/errors.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;

namespace dbw {

// Gives a line edit an edit mask and the behaviour of a checked entry box:
//  - the separators show while typing and are left out of storedText();
//  - leaving the box after typing runs the leave check (by default: the text must fit the mask, else
//    InputMaskError); a failure goes to the error handler and the focus returns to the box;
//  - Esc after typing puts back the text last set by the program (and emits reverted()); an Esc with
//    nothing typed is left to the window;
//  - a mask with a longer form ("short|long") shows each value in the form that holds it, and a full
//    box takes one more character by switching to the longer form.
// Without a mask the box is plain, with the same leave check and Esc.
class MaskedEditBehaviour : public QObject
{
    Q_OBJECT

public:
    explicit MaskedEditBehaviour(QLineEdit* edit);

    void setEditMask(const QString& mask);
    const EditMask& editMask() const { return m_mask; }
    // The form the box shows now: the mask itself or one of its longer forms.
    const EditMask& currentForm() const { return *m_form; }
    bool isMasked() const { return !m_mask.isEmpty(); }

    // Shows a stored value; it becomes the text Esc returns to.
    void setStoredText(const QString& stored);
    QString storedText() const;
    // Typed by the user since the program last set the text.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The box's text is being set from the stored text, not typed.
    bool isSettingText() const { return m_settingText; }
    // The shown text becomes the one Esc returns to, as if the program had just set it.
    void keepAsReference()
    {
        m_reference = storedText();
        m_modified = false;
    }

    // Throws InputMaskError when the shown text does not fit the mask.
    void validate() const;

    // Replaces the leave check (it should throw to keep the focus in the box).
    void setLeaveCheck(std::function<void()> check) { m_leaveCheck = std::move(check); }
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

signals:
    void reverted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool revert();
    void checkOnLeave();
    void showForm(const EditMask& form);
    // A full box and one more character that a longer form has room for: true when taken.
    bool growIntoLongerForm(const QString& typed);

    QPointer<QLineEdit> m_edit;
    EditMask m_mask;
    const EditMask* m_form = &m_mask;
    QString m_reference;
    bool m_modified = false;
    bool m_settingText = false;
    std::function<void()> m_leaveCheck;
    ErrorHandler m_errorHandler;
};

} // namespace dbw
