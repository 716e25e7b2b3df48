#pragma once

#include "lib/dataset/error.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace dbw {

// Typed text that does not fit the edit mask of its box (a required position left blank).
class InputMaskError : public ds::Error
{
public:
    using ds::Error::Error;
};

// Receives a failure of an operation the user started. Called from inside the catch block, so a
// handler may rethrow it with `throw;`.
using ErrorHandler = std::function<void(const std::exception& error)>;

// The text the error display shows for an error: the fixed input-mask text for exactly an
// InputMaskError (not for kinds derived from it), a server error in the user's words, the error's own
// message otherwise.
QString errorDisplayText(const std::exception& error);

// Shows a failure through the installed prompt handler, in a box over `parent` (the active window when
// null); a deliberate stop (ds::Abort) shows nothing.
void showError(const std::exception& error, QWidget* parent = nullptr);

// Failures the program tells the user of in another way (a lost connection, said once while it lasts):
// showError shows nothing for those the predicate accepts. An empty predicate (the default) hides none.
void setQuietErrors(std::function<bool(const std::exception& error)> quiet);

// Asks a Yes/No question through the installed prompt handler, No being the default.
bool askQuestion(QWidget* parent, const QString& question);

// Runs `operation`; a failure goes to `handler` (shown over `parent` when empty); ds::Abort ends it
// quietly. Returns whether the operation ran to its end. Slots that can reach the database run their
// work through this, so no exception leaves a slot and the window stays usable.
bool runReporting(const std::function<void()>& operation, const ErrorHandler& handler = {},
                  QWidget* parent = nullptr);
// The same for a slot of a window: failures shown over `parent`.
inline bool guarded(QWidget* parent, const std::function<void()>& operation)
{
    return runReporting(operation, {}, parent);
}

} // namespace dbw
