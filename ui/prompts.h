#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// Every message box and file dialog of the windows goes through here, so that tests can answer them.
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
    // Yes and No; returns true for Yes.
    virtual bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault) = 0;
    // Empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter) = 0;
};

// The real dialogs until a test installs its own handler; returns the one it replaces.
std::unique_ptr<Handler> install(std::unique_ptr<Handler> handler);
Handler& handler();

inline void message(QWidget* parent, const QString& text, Icon icon = Icon::Information)
{
    handler().message(parent, text, icon);
}
inline bool yesNo(QWidget* parent, const QString& text, bool yesIsDefault = false)
{
    return handler().yesNo(parent, text, yesIsDefault);
}

// A handler for tests: records every prompt and answers from queues (Yes, no file, when empty).
class ScriptedHandler : public Handler
{
public:
    void message(QWidget*, const QString& text, Icon) override { shown.append(text); }
    bool yesNo(QWidget*, const QString& text, bool) override
    {
        shown.append(text);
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

    QStringList shown;
    QList<bool> answers;
    QStringList files;
};

} // namespace prompts
