/*
 * Shows failures as warning boxes through the prompts module, and routes the error reports and
 * yes/no questions of data-aware controls to it.
 */
#include "ui/errordisplay.h"

#include "lib/dataset/error.h"
#include "lib/dbwidgets/errors.h"
#include "ui/prompts.h"

#include <QApplication>

void showError(const std::exception& error, QWidget* parent)
{
    // An Abort, or any type derived from it, shows nothing.
    if (dynamic_cast<const ds::Abort*>(&error))
        return;
    // Without a parent the box goes over the active window, which is null when no window of the
    // program is active.
    prompts::message(parent ? parent : QApplication::activeWindow(), dbw::errorDisplayText(error),
                     prompts::Icon::Warning);
}

void installErrorDisplay()
{
    dbw::setErrorReporter([](const std::exception& e) { showError(e); });
    dbw::setQuestionFunction(
        [](QWidget* parent, const QString& question) { return prompts::yesNo(parent, question); });
}
