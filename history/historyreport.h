#pragma once

#include "history/journal.h"
#include "lib/report/built_report.h"

// The history of changes as a report of the report engine, printed and exported as the other reports.
namespace history {

// `subject`: what the history is of ("Patient 15 Ana Lima"). Newest first, one block for each entry:
// when, what was done to which record, who and from where, and each value before and after (memos
// whole).
ludora::report::BuiltReport historyReport(const QList<Entry>& entries, const QString& subject);

// One entry's changes as lines of text, "FIELD: before → after" (an insert or a delete: the values).
QString changeText(const Entry& entry);

} // namespace history
