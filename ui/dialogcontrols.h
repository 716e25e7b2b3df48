#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

// Controls of the fixed-layout dialogs: named, placed, and read to a screen reader by their caption.
QPushButton* makeButton(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent);
QCheckBox* makeCheckBox(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent);

// Centres a window on the screen it is shown on (call once it is shown).
void centreOnScreen(QWidget* window);
