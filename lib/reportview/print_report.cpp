/*
 * Paints the chosen built pages onto a printer with one painter, starting a new sheet before each
 * page after the first.
 */
#include "lib/reportview/print_report.h"

#include "lib/report/renderer.h"

#include <QPainter>
#include <QPrinter>

namespace ludora::report {

bool printReport(const BuiltReport& report, QPrinter& printer, int fromPage, int toPage)
{
    const int pageCount = int(report.pages.size());
    const int first = fromPage > 0 ? fromPage : 1;
    // A toPage past the end is cut back: toPage 9 on a 5-page report stops at page 5.
    const int last = toPage > 0 ? std::min(toPage, pageCount) : pageCount;
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        renderPage(report.pages.at(page - 1), painter);
    }
    painter.end();
    return true;
}

} // namespace ludora::report
