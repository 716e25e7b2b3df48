#pragma once

#include "lib/firebird/slowcall.h"

#include <QDialog>

// Shown once the database server has left a request unanswered for a few seconds: says that Ludora
// waits for it, keeps the program responsive meanwhile, and offers to stop waiting. Closes by itself
// when the answer comes. Stopping (or closing it) gives the request up: it fails as a lost connection
// does, and every typed row stays.
class TServerWait : public QDialog
{
    Q_OBJECT

public:
    static const QString kText;

    TServerWait(fb::SlowCall& call, QWidget* parent);

    // Shows the dialog modally until the request returns or the user stops waiting.
    static void waitFor(fb::SlowCall& call, QWidget* parent);

private:
    fb::SlowCall& m_call;
};
