#include "lib/report/text_measure.h"

namespace ludora::report {

namespace {

constexpr double referenceDpi = 1200;
constexpr double mmPerUnit = 25.4 / referenceDpi;
constexpr double tolerance = 1e-6;

QString fontKey(const FontSpec& font)
{
    return QStringLiteral("%1|%2|%3%4").arg(font.family).arg(font.pointSize).arg(font.bold).arg(font.italic);
}

} // namespace

TextMeasure::TextMeasure() : referenceDevice_(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = qRound(referenceDpi / 0.0254);
    referenceDevice_.setDotsPerMeterX(dotsPerMeter);
    referenceDevice_.setDotsPerMeterY(dotsPerMeter);
}

const QFontMetricsF& TextMeasure::metrics(const FontSpec& font)
{
    const QString key = fontKey(font);
    auto found = metrics_.constFind(key);
    if (found == metrics_.constEnd())
        found = metrics_.insert(key, std::make_shared<QFontMetricsF>(font.toQFont(), &referenceDevice_));
    return **found;
}

double TextMeasure::ascent(const FontSpec& font)
{
    return metrics(font).ascent() * mmPerUnit;
}

double TextMeasure::lineHeight(const FontSpec& font)
{
    return metrics(font).lineSpacing() * mmPerUnit;
}

double TextMeasure::width(const FontSpec& font, const QString& text)
{
    return metrics(font).horizontalAdvance(text) * mmPerUnit;
}

QStringList TextMeasure::breakLines(const FontSpec& font, const QString& text, double maxWidth, bool wrap)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QString normalized = text;
    normalized.remove(QLatin1Char('\r'));
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        if (wrap)
            wrapParagraph(font, paragraph, maxWidth, lines);
        else
            lines.append(paragraph);
    }
    return lines;
}

void TextMeasure::wrapParagraph(const FontSpec& font, const QString& paragraph, double maxWidth,
                                QStringList& lines)
{
    QString line;
    bool lineStarted = false;
    for (QString word : paragraph.split(QLatin1Char(' '))) {
        if (lineStarted) {
            const QString candidate = line + QLatin1Char(' ') + word;
            if (width(font, candidate) <= maxWidth + tolerance) {
                line = candidate;
                continue;
            }
            lines.append(line);
        }
        while (width(font, word) > maxWidth + tolerance && word.size() > 1)
            lines.append(takeFittingPrefix(font, word, maxWidth));
        line = word;
        lineStarted = true;
    }
    lines.append(line);
}

QString TextMeasure::takeFittingPrefix(const FontSpec& font, QString& word, double maxWidth)
{
    qsizetype length = 1;
    while (length < word.size() && width(font, word.left(length + 1)) <= maxWidth + tolerance)
        ++length;
    const QString prefix = word.left(length);
    word.remove(0, length);
    return prefix;
}

} // namespace ludora::report
