#include "lib/report/font_spec.h"

namespace ludora::report {

QFont FontSpec::toQFont() const
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Unhinted outlines keep advances proportional to the size, so a line measured once lays out the
    // same on screen, paper and PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setKerning(false);
    return font;
}

} // namespace ludora::report
