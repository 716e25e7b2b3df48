/*
 * Holds the one process-wide prompt handler in a function-local static that starts out silent, so
 * handler() has an object to return even before anything is installed. install() swaps ownership
 * in and out. ScriptedScope uses it to put a ScriptedHandler in place and restores the previous
 * handler when it is destroyed, so nested scopes unwind in reverse order.
 */
#include "lib/interaction/prompts.h"

#include <QtDebug>

namespace prompts {
namespace {

class SilentHandler : public Handler
{
public:
    void message(QWidget*, const QString& text, Icon) override { qInfo().noquote() << text; }
    void error(QWidget*, const QString& text, const QString& detail) override
    {
        qWarning().noquote() << text << detail;
    }
    bool yesNo(QWidget*, const QString& text, bool) override
    {
        qInfo().noquote() << text << "(answered No: nobody to ask)";
        return false;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

std::unique_ptr<Handler>& current()
{
    static std::unique_ptr<Handler> h = std::make_unique<SilentHandler>();
    return h;
}

} // namespace

std::unique_ptr<Handler> install(std::unique_ptr<Handler> handler)
{
    // The slot is briefly empty after the move and is filled again before returning; nullptr gets
    // a fresh silent handler.
    std::unique_ptr<Handler> previous = std::move(current());
    current() = handler ? std::move(handler) : std::make_unique<SilentHandler>();
    return previous;
}

Handler& handler()
{
    return *current();
}

ScriptedScope::ScriptedScope()
{
    auto scripted = std::make_unique<ScriptedHandler>();
    // The raw pointer stays valid only while this handler remains installed; the scope does not
    // own it.
    m_handler = scripted.get();
    m_previous = install(std::move(scripted));
}

ScriptedScope::~ScriptedScope()
{
    // Reinstalling the previous handler hands back the scripted one, which is destroyed here with
    // the discarded return value.
    install(std::move(m_previous));
}

} // namespace prompts
