/*
 * Maps exceptions to what the user sees and routes failures of operations the user started.
 * runReporting catches them: ds::Abort ends quietly, and anything else goes to the caller's
 * handler or to showError. showError first asks the process-wide quiet predicate set through
 * setQuietErrors, then prompts.
 */
#include "lib/dbwidgets/errors.h"

#include "lib/dataset/dberror.h"
#include "lib/interaction/prompts.h"

#include <QApplication>

#include <typeinfo>

namespace dbw {

QString errorDisplayText(const std::exception& error)
{
    // typeid compares the exact dynamic type, so a class derived from InputMaskError falls through
    // to ds::userMessage.
    if (typeid(error) == typeid(InputMaskError))
        return QStringLiteral("Invalid input. Press ESC to cancel changes.");
    return ds::userMessage(error).text;
}

namespace {

std::function<bool(const std::exception&)>& quietErrors()
{
    // A function-local static: one predicate serves the whole process, created on first use.
    static std::function<bool(const std::exception&)> quiet;
    return quiet;
}

} // namespace

void setQuietErrors(std::function<bool(const std::exception& error)> quiet)
{
    quietErrors() = std::move(quiet);
}

void showError(const std::exception& error, QWidget* parent)
{
    if (dynamic_cast<const ds::Abort*>(&error))
        return;
    // An empty std::function is tested before it is called, so with no predicate installed every
    // error is shown.
    if (quietErrors() && quietErrors()(error))
        return;
    const ds::UserMessage m = ds::userMessage(error);
    prompts::error(parent ? parent : QApplication::activeWindow(), errorDisplayText(error), m.detail);
}

bool askQuestion(QWidget* parent, const QString& question)
{
    return prompts::yesNo(parent, question);
}

bool runReporting(const std::function<void()>& operation, const ErrorHandler& handler, QWidget* parent)
{
    try {
        operation();
        return true;
    } catch (const ds::Abort&) {
        return false;
    } catch (const std::exception& e) {
        if (handler)
            handler(e);
        else
            showError(e, parent);
        return false;
    }
}

} // namespace dbw
