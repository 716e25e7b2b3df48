#pragma once

#include "ui/dateentryedit.h"

#include <QTest>

// Types `digits` into a date box as a user would after clearing it: the separators are skipped by the
// box's mask. The box must have the focus.
inline void typeDate(TDateEntryEdit* box, const QString& digits)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    box->setCursorPosition(0);
    QTest::keyClicks(box, digits);
}
