/*
 * Builds the shared rows of the accounts' dialogs inside a form layout. A dialog adds its password
 * rows first, then the problem row, which stays hidden until showProblem() gives it text, and last
 * the OK and Cancel row. Each widget is handed to the form through addRow(), so the dialog holding
 * the form owns it.
 */
#include "accounts/dialogrows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

QLineEdit* addPasswordRow(QFormLayout& form, const QString& caption, const QString& objectName)
{
    auto* edit = new QLineEdit(form.parentWidget());
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    form.addRow(caption, edit);
    return edit;
}

QLabel* addProblemRow(QFormLayout& form)
{
    auto* label = new QLabel(form.parentWidget());
    label->setObjectName(QStringLiteral("lblProblem"));
    label->setStyleSheet(QStringLiteral("color: #a00000"));
    label->setWordWrap(true);
    label->hide();
    form.addRow(label);
    return label;
}

// An empty problem hides the label again, so passing an empty string clears an earlier message.
void showProblem(QLabel& label, const QString& problem)
{
    label.setText(problem);
    label.setVisible(!problem.isEmpty());
}

void addOkCancelRow(QFormLayout& form, QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form.addRow(buttons);
}
