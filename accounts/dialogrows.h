#pragma once

#include <QString>

class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;

// The rows the accounts' dialogs share: a password box, the line that says what is wrong, OK and Cancel.
QLineEdit* addPasswordRow(QFormLayout& form, const QString& caption, const QString& objectName);
// Hidden until showProblem() fills it.
QLabel* addProblemRow(QFormLayout& form);
void showProblem(QLabel& label, const QString& problem);
// OK runs the dialog's accept(), Cancel its reject().
void addOkCancelRow(QFormLayout& form, QDialog& dialog);
