#pragma once

#include <QString>

// Notes of `size` characters for tests and benchmarks of long texts: words of 1 to 12 letters and a new
// paragraph now and then, or with `blanks` false a single word. The same text at every call.
QString longNotes(qsizetype size, bool blanks = true);
