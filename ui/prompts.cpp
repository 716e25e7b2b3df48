/*
 * Holds the one Handler that every prompt goes through. It is created on first use as a
 * DialogHandler, which shows Qt message boxes and file dialogs titled with the application's
 * display name. install swaps in another handler and returns the previous one, so a test can put
 * it back.
 */
#include "ui/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace prompts {
namespace {

QString title()
{
    return QApplication::applicationDisplayName();
}

class DialogHandler : public Handler
{
public:
    void message(QWidget* parent, const QString& text, Icon icon) override
    {
        // Indexed by the Icon's value, so this array must keep the enum's order: Information,
        // Warning, Critical.
        const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                           QMessageBox::Critical};
        QMessageBox box(icons[int(icon)], title(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault) override
    {
        QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
        // A bare Enter answers with the default button, so yesIsDefault decides what Enter means.
        box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, proposed, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override
    {
        // Overwrite confirmation is turned off, so choosing an existing file returns it without
        // asking.
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
};

std::unique_ptr<Handler>& current()
{
    static std::unique_ptr<Handler> h = std::make_unique<DialogHandler>();
    return h;
}

} // namespace

std::unique_ptr<Handler> install(std::unique_ptr<Handler> handler)
{
    std::unique_ptr<Handler> previous = std::move(current());
    // A null handler puts the real dialogs back instead of leaving none, so handler() can always
    // dereference current().
    current() = handler ? std::move(handler) : std::make_unique<DialogHandler>();
    return previous;
}

Handler& handler()
{
    return *current();
}

} // namespace prompts
