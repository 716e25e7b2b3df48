/*
 * Puts Qt message boxes and file dialogs behind the prompts handler interface and installs that
 * handler through prompts::install. Every box is titled with the application's display name and is
 * modal to the given parent.
 */
#include "ui/dialogprompts.h"

#include "lib/interaction/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QString title()
{
    return QApplication::applicationDisplayName();
}

class DialogHandler : public prompts::Handler
{
public:
    void message(QWidget* parent, const QString& text, prompts::Icon icon) override
    {
        // Indexed by the enum's integer value, so prompts::Icon must hold 0..2 in the order
        // Information, Warning, Critical.
        const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                           QMessageBox::Critical};
        QMessageBox box(icons[int(icon)], title(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    void error(QWidget* parent, const QString& text, const QString& detail) override
    {
        QMessageBox box(QMessageBox::Warning, title(), text, QMessageBox::Ok, parent);
        // The detail goes under the box's details section only when it adds something; an empty
        // detail, or one equal to the text, is dropped.
        if (!detail.isEmpty() && detail != text)
            box.setDetailedText(detail);
        box.exec();
    }
    bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault) override
    {
        QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
        // yesIsDefault picks the button Enter presses; any result other than Yes counts as no.
        box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override
    {
        // Gives the empty text when the user cancels the dialog.
        return QFileDialog::getOpenFileName(parent, caption, proposed, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override
    {
        // The program asks its own "Override?" question where a file may be replaced.
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
};

} // namespace

void installDialogPrompts()
{
    prompts::install(std::make_unique<DialogHandler>());
}
