#pragma once

#include "lib/interaction/prompts.h"

#include <cstdio>

// For the stand-ins of the program that tests signal: nobody is there to answer, so every question gets
// the same answer, and whatever is asked or shown goes to stderr for the test to see.
class LoggingPrompts : public prompts::ScriptedHandler
{
public:
    explicit LoggingPrompts(bool answer) : m_answer(answer) {}
    void message(QWidget*, const QString& text, prompts::Icon) override { log(text); }
    void error(QWidget*, const QString& text, const QString& detail) override { log(text + ' ' + detail); }
    bool yesNo(QWidget*, const QString& text, bool) override
    {
        log(text);
        return m_answer;
    }

private:
    static void log(const QString& text) { std::fprintf(stderr, "prompt: %s\n", qPrintable(text)); }
    bool m_answer;
};
