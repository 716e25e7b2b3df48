#pragma once

#include <QString>

// The running program's version as four numbers, "major.minor.release.build" (1.1.0.0), taken from the
// application's version; missing numbers are 0. Empty when the program has no version.
QString FileVersionText();
// The same for a given version text ("1.1" gives 1.1.0.0; anything that does not start with a number
// gives the empty text).
QString FileVersionText(const QString& version);
