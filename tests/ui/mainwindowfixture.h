#pragma once

#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "ui/main_tarn.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <optional>

// The main window over `dm`, built, shown and made active at the first call.
inline TfrmTarn& shownMainWindow(std::unique_ptr<TfrmTarn>& window, Tdm& dm)
{
    if (!window) {
        window = std::make_unique<TfrmTarn>(dm);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
    }
    return *window;
}

// The main window over a test's data module, shown and active as the user sees it, with its questions
// and messages going to a scripted handler.
class MainWindowFixture : public DataModuleFixture
{
public:
    // Before each test: a new data module, the scripted handler.
    void newWindowFixture()
    {
        newDataModule();
        m_prompter.emplace();
    }
    // After each test: the window, the data module and the handler go.
    void dropWindowFixture()
    {
        m_window.reset();
        dropDataModule();
        m_prompter.reset();
    }

    // Built and shown at the first call.
    TfrmTarn& window() { return shownMainWindow(m_window, *dm); }
    prompts::ScriptedHandler& prompter() { return **m_prompter; }

private:
    std::unique_ptr<TfrmTarn> m_window;
    std::optional<prompts::ScriptedScope> m_prompter;
};
