#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window goes: its client area (what QWidget::setGeometry takes) so that the window, frame
// included, is centred on the screen's free area without its top-left corner leaving it, and the
// smallest client height that keeps the window, frame included, at least `minimumOuterHeight` high (a
// smaller client area grows to it).
struct WindowPlacement
{
    QRect client;
    int minimumClientHeight = 0;
};
WindowPlacement placeWindow(QSize client, int minimumOuterHeight, const QMargins& frame, const QRect& screen);

// Gives `window` the client size `client` (or its layout's minimum where that is larger) and centres it
// at its first show. A window manager tells the frame only once the window is up: the placement is
// made again as soon as the frame is known, unless the user has moved or resized the window meanwhile.
void placeAtFirstShow(QWidget* window, QSize client, int minimumOuterHeight);
