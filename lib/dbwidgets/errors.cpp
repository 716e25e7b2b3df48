#include "lib/dbwidgets/errors.h"

#include <QMessageBox>
#include <QtDebug>

#include <typeinfo>

namespace dbw {

namespace {

ErrorHandler& reporterSlot()
{
    static ErrorHandler reporter = [](const std::exception& e) {
        qWarning().noquote() << errorDisplayText(e);
    };
    return reporter;
}

QuestionFunction& questionSlot()
{
    static QuestionFunction ask = [](QWidget* parent, const QString& question) {
        return QMessageBox::question(parent, QString(), question, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Ok;
    };
    return ask;
}

} // namespace

QString errorDisplayText(const std::exception& error)
{
    if (typeid(error) == typeid(InputMaskError))
        return QStringLiteral("Invalid input. Press ESC to cancel changes.");
    return QString::fromUtf8(error.what());
}

void setErrorReporter(ErrorHandler reporter)
{
    reporterSlot() = std::move(reporter);
}

const ErrorHandler& errorReporter()
{
    return reporterSlot();
}

void reportCurrentError(const std::exception& error)
{
    if (const ErrorHandler& report = reporterSlot())
        report(error);
}

void setQuestionFunction(QuestionFunction ask)
{
    questionSlot() = std::move(ask);
}

bool askQuestion(QWidget* parent, const QString& question)
{
    const QuestionFunction& ask = questionSlot();
    return ask ? ask(parent, question) : true;
}

bool askQuestion(const QuestionFunction& own, QWidget* parent, const QString& question)
{
    return own ? own(parent, question) : askQuestion(parent, question);
}

bool runReporting(const std::function<void()>& operation, const ErrorHandler& handler)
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
            reportCurrentError(e);
        return false;
    }
}

} // namespace dbw
