#pragma once

#include "lib/report/built_report.h"

class QPrinter;

namespace ludora::report {

// Prints pages fromPage .. toPage (1-based, both included; 0 and 0 for all) at their true size from the
// sheet's corner. Returns false when the printer could not be started.
bool printReport(const BuiltReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

} // namespace ludora::report
