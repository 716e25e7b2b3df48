/*
 * Builds buttons and check boxes for fixed-layout dialogs through one template that names, places
 * and captions each control, and centres a window on the screen it is shown on.
 */
#include "ui/dialogcontrols.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {

// Works for any control built from a caption and a parent; when the parent is not null it owns the
// control, and the caption is also the name a screen reader speaks.
template <typename Control>
Control* makeControl(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent)
{
    auto* control = new Control(caption, parent);
    control->setObjectName(name);
    control->setAccessibleName(caption);
    control->setGeometry(geometry);
    return control;
}

} // namespace

QPushButton* makeButton(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent)
{
    return makeControl<QPushButton>(name, caption, geometry, parent);
}

QCheckBox* makeCheckBox(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent)
{
    return makeControl<QCheckBox>(name, caption, geometry, parent);
}

void centreOnScreen(QWidget* window)
{
    // A null screen leaves the window where it is; the frame, not the client area, is centred, so
    // the title bar counts.
    if (const QScreen* shown = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
