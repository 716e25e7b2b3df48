/*
 * Keeps a help context number as a dynamic property on widgets and finds the nearest non-zero
 * number up the parent chain.
 */
#include "ui/helpcontext.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kProperty[] = "helpContext";
}

void setHelpContext(QWidget* widget, int context)
{
    widget->setProperty(kProperty, context);
}

int ownHelpContext(const QWidget* widget)
{
    // A missing property converts to 0, which means no number.
    return widget ? widget->property(kProperty).toInt() : 0;
}

int helpContextOf(const QWidget* widget)
{
    // Stops at the first non-zero number; after the top-level window the chain ends and 0 is
    // returned.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const int context = ownHelpContext(w))
            return context;
    return 0;
}
