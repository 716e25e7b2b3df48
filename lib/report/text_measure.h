#pragma once

#include "lib/report/font_spec.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <memory>

namespace ludora::report {

// Font measurements in millimetres, taken at a fixed high resolution so that they do not depend on the
// screen. Needs a QGuiApplication.
class TextMeasure
{
public:
    TextMeasure();

    double ascent(const FontSpec& font);
    double lineHeight(const FontSpec& font);
    double width(const FontSpec& font, const QString& text);

    // The text's lines: one per paragraph, and with `wrap` each paragraph broken at blanks (or, for a
    // word wider than the box, between characters) so that no line is wider than `maxWidth`.
    QStringList breakLines(const FontSpec& font, const QString& text, double maxWidth, bool wrap);

private:
    const QFontMetricsF& metrics(const FontSpec& font);
    void wrapParagraph(const FontSpec& font, QStringView paragraph, double maxWidth, QStringList& lines);
    bool fits(const FontSpec& font, QStringView text, double maxWidth);
    qsizetype fittingLength(const FontSpec& font, QStringView text, double maxWidth);

    QImage referenceDevice_;
    QHash<QString, std::shared_ptr<QFontMetricsF>> metrics_;
    FontSpec lastFont_;
    const QFontMetricsF* lastMetrics_ = nullptr;
};

} // namespace ludora::report
