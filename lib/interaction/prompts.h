#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// The one way the program talks to the user: questions, information, errors and file dialogs. The data
// module, the data-aware controls, the report preview and the windows all ask through the handler
// installed here; the program installs the real dialogs at start, tests install a scripted handler.
// Until one is installed nothing is shown: messages are logged and every question is answered No.
namespace prompts {

enum class Icon
{
    Information,
    Warning,
    Critical
};

class Handler
{
public:
    virtual ~Handler() = default;
    // A plain box with one OK button.
    virtual void message(QWidget* parent, const QString& text, Icon icon) = 0;
    // A failure: a short text in the user's words and, where there is one, the server's own text.
    virtual void error(QWidget* parent, const QString& text, const QString& detail) = 0;
    // Yes and No; returns true for Yes.
    virtual bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault) = 0;
    // Empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter) = 0;
};

// Installs a handler (nullptr: back to the silent one) and returns the one it replaces.
std::unique_ptr<Handler> install(std::unique_ptr<Handler> handler);
Handler& handler();

inline void message(QWidget* parent, const QString& text, Icon icon = Icon::Information)
{
    handler().message(parent, text, icon);
}
inline void error(QWidget* parent, const QString& text, const QString& detail = QString())
{
    handler().error(parent, text, detail);
}
inline bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault = false)
{
    return handler().yesNo(parent, text, yesIsDefault);
}

// A handler for tests: records every prompt and answers from queues (Yes, and no file, when empty).
class ScriptedHandler : public Handler
{
public:
    void message(QWidget*, const QString& text, Icon) override { shown.append(text); }
    void error(QWidget*, const QString& text, const QString& detail) override
    {
        shown.append(text);
        errors.append(text);
        details.append(detail);
    }
    bool yesNo(QWidget*, const QString& text, bool) override
    {
        shown.append(text);
        questions.append(text);
        if (answers.isEmpty())
            return true;
        return answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString& title, const QString&, const QString&) override
    {
        shown.append(title);
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                         const QString& filter) override
    {
        return openFileName(parent, title, proposed, filter);
    }

    QStringList shown;     // every text shown or asked, in order
    QStringList questions; // the questions alone
    QStringList errors;    // the error texts alone
    QStringList details;   // the detail of each error
    QList<bool> answers;
    QStringList files;
};

// Installs a ScriptedHandler for the life of this object and puts the previous handler back after.
class ScriptedScope
{
public:
    ScriptedScope();
    ~ScriptedScope();
    ScriptedScope(const ScriptedScope&) = delete;
    ScriptedScope& operator=(const ScriptedScope&) = delete;
    ScriptedHandler& operator*() const { return *m_handler; }
    ScriptedHandler* operator->() const { return m_handler; }

private:
    ScriptedHandler* m_handler;
    std::unique_ptr<Handler> m_previous;
};

} // namespace prompts
