#pragma once

class QWidget;

// Help context numbers of windows, pages and controls. A control without a number of its own takes the
// nearest number among its parents, so help can follow the focus up to what it belongs to.
void setHelpContext(QWidget* widget, int context);
int ownHelpContext(const QWidget* widget);
int helpContextOf(const QWidget* widget);
