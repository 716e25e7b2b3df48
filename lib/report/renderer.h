#pragma once

#include "lib/report/built_report.h"

class QPainter;

namespace ludora::report {

// Paints a built page with its top-left corner at the painter's origin, one millimetre being
// logicalDpi / 25.4 device pixels scaled by the painter's current transform (zoom by scaling the painter
// before the call). The same function serves the preview, the printer, PDF files and images.
void renderPage(const BuiltPage& page, QPainter& painter);

} // namespace ludora::report
