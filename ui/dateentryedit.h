#pragma once

#include "data/clock.h"
#include "lib/dataset/datevalue.h"

#include <QColor>
#include <QLineEdit>

#include <functional>

class QPushButton;

namespace dbw {
class MaskedEditBehaviour;
}

// A box for one calendar date typed as dd/mm/yyyy. It holds the accepted date as `Value`, the program's
// day count (0 = no date), and is in the empty state until a typed date is accepted.
//
// Enter in the box and leaving it accept the typed text: dd/mm/yy is widened by `CenturyWindow` (years
// up to it in the 2000s, higher ones in the 1900s), a three- or four-digit year is taken as written, and
// the day must exist. An impossible date gets a beep only:
//  - Enter (with no enabled default button in the window) puts back the accepted date;
//  - leaving is refused: the focus stays in the box with the text as typed, and the action that moved
//    the focus does not happen (a clicked button is not pressed);
//  - Enter while the window has an enabled default button first accepts the text as leaving would and
//    presses nothing when it is not a date.
// Esc after typing undoes the typing; an Esc with nothing typed is left to the window.
class TDateEntryEdit : public QLineEdit
{
    Q_OBJECT

public:
    using Beep = std::function<void()>;

    explicit TDateEntryEdit(QWidget* parent = nullptr);

    ds::DayCount Value() const { return m_value; }
    // Shows a date that differs from the held one; writing the held value changes nothing. The empty
    // state stays as it was.
    void SetValue(ds::DayCount value);
    // No date, the empty state and a blank box.
    void Clear();
    // True while no typed date has been accepted (at creation, after Clear, after being left blank).
    bool IsEmpty() const { return m_empty; }

    int CenturyWindow() const { return m_centuryWindow; }
    // Kept within 0..90.
    void SetCenturyWindow(int window);

    // The background while the box is editable; a read-only box (QLineEdit::setReadOnly) shows the
    // button-face colour and is skipped by Tab.
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    // The eight digit positions without the separators, blanks included.
    QString Text() const;
    // The parts of Value (30/12/1899 for no date).
    int Year() const { return ds::calendarDate(m_value).year(); }
    int Month() const { return ds::calendarDate(m_value).month(); }
    int Day() const { return ds::calendarDate(m_value).day(); }

    // Accepts the pending text as leaving the box does. False, after a beep, when it is not a date; the
    // text then stays as typed.
    bool AcceptText();
    // For a window confirmed by its default button: the date box with the focus inside `window`, if any,
    // accepts its text first. False when it refused (the confirmation must not happen).
    static bool AcceptFocusedBox(const QWidget* window);

    // The program-wide beep of a refused date (the system's by default) and the clock that places a
    // one- or two-digit year typed as such; tests replace them. Each returns the one it replaces.
    static Beep SetBeep(Beep beep);
    static Clock SetClock(Clock clock);

signals:
    // The box was left and allowed it (not fired when it refused).
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Reading
    {
        Blank,
        Valid,
        Invalid
    };

    Reading read(QDate& date) const;
    void showDate(const QDate& date);
    void enterPressed();
    void refuseLeave(Qt::FocusReason reason);
    void applyLook();
    // The window's default button when it is enabled (Enter then presses it rather than reaching here).
    QPushButton* enabledDefaultButton() const;

    dbw::MaskedEditBehaviour* m_mask = nullptr;
    ds::DayCount m_value = ds::kNoDate;
    bool m_empty = true;
    int m_centuryWindow = 30;
    QColor m_color;
    bool m_refusing = false;
};
