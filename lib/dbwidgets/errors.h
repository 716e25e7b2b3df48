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

// Asks the user a yes/no question; true means go ahead.
using QuestionFunction = std::function<bool(QWidget* parent, const QString& question)>;

// The text the error display shows for an error: the fixed input-mask text for exactly an
// InputMaskError (not for kinds derived from it), the error's own message otherwise.
QString errorDisplayText(const std::exception& error);

// Where controls send failures they cannot throw (a box left with bad text, a refused move in a
// grid). The window layer sets it; until then failures are only logged.
void setErrorReporter(ErrorHandler reporter);
const ErrorHandler& errorReporter();
// Reports the exception being handled through the reporter. Call only inside a catch block.
void reportCurrentError(const std::exception& error);

// The question function used where a control or action has none of its own. Until the window layer
// sets one, a message box with OK and Cancel asks.
void setQuestionFunction(QuestionFunction ask);
bool askQuestion(QWidget* parent, const QString& question);
bool askQuestion(const QuestionFunction& own, QWidget* parent, const QString& question);

// Runs `operation`; a failure goes to `handler` (the reporter when empty); ds::Abort ends it quietly.
// Returns whether the operation ran to its end.
bool runReporting(const std::function<void()>& operation, const ErrorHandler& handler = {});

} // namespace dbw
