/*
 * Measures text in millimetres against a 1×1 image set to 1200 dpi, and breaks text into lines
 * that fit a width. Metrics are built once per font and kept for the object's lifetime, with the
 * last font used checked first. breakLines splits at newlines; when wrapping, wrapParagraph fills
 * each line word by word using fits and fittingLength, which measure prefixes of doubling length
 * so that the cost stays near one line's width.
 */
#include "lib/report/text_measure.h"

#include <QStringTokenizer>

#include <algorithm>

namespace ludora::report {

namespace {

constexpr double referenceDpi = 1200;
// One device pixel at 1200 dpi is 25.4 / 1200 ≈ 0.0212 mm, so a 120-pixel advance is 2.54 mm.
constexpr double mmPerUnit = 25.4 / referenceDpi;
// Lets a width that equals the limit up to rounding still count as fitting.
constexpr double tolerance = 1e-6;

QString fontKey(const FontSpec& font)
{
    return QStringLiteral("%1|%2|%3%4").arg(font.family).arg(font.pointSize).arg(font.bold).arg(font.italic);
}

} // namespace

TextMeasure::TextMeasure() : referenceDevice_(1, 1, QImage::Format_RGB32)
{
    // 1200 dpi is 1200 / 0.0254 ≈ 47244 dots per metre; metrics are then taken for this device
    // rather than the screen.
    const int dotsPerMeter = qRound(referenceDpi / 0.0254);
    referenceDevice_.setDotsPerMeterX(dotsPerMeter);
    referenceDevice_.setDotsPerMeterY(dotsPerMeter);
}

const QFontMetricsF& TextMeasure::metrics(const FontSpec& font)
{
    // Breaking a long text asks for the same font many times over.
    if (lastMetrics_ && font == lastFont_)
        return *lastMetrics_;
    const QString key = fontKey(font);
    // Each metrics object is held through a shared_ptr, so lastMetrics_ keeps pointing at the same
    // object when the hash grows.
    auto found = metrics_.constFind(key);
    if (found == metrics_.constEnd())
        found = metrics_.insert(key, std::make_shared<QFontMetricsF>(font.toQFont(), &referenceDevice_));
    lastFont_ = font;
    lastMetrics_ = found->get();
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
    // Dropping '\r' makes "\r\n" break just like "\n".
    normalized.remove(QLatin1Char('\r'));
    // Empty parts are kept, so a blank paragraph still yields one empty line.
    for (QStringView paragraph : QStringTokenizer(normalized, u'\n')) {
        if (wrap)
            wrapParagraph(font, paragraph, maxWidth, lines);
        else
            lines.append(paragraph.toString());
    }
    return lines;
}

// Only ever measures a line's worth of text, so that breaking costs time in proportion to the text's
// length however long its paragraphs and words are.
void TextMeasure::wrapParagraph(const FontSpec& font, QStringView paragraph, double maxWidth,
                                QStringList& lines)
{
    QString line;
    bool lineStarted = false;
    for (QStringView word : QStringTokenizer(paragraph, u' ')) {
        if (lineStarted) {
            QString candidate = line;
            candidate += u' ';
            candidate += word;
            if (fits(font, candidate, maxWidth)) {
                line = candidate;
                continue;
            }
            lines.append(line);
        }
        // A word still too wide for a line of its own is cut at fittingLength into full-width
        // pieces, and its tail starts the next line. A single character is never cut, even when it
        // is wider than the box.
        while (word.size() > 1) {
            const qsizetype length = fittingLength(font, word, maxWidth);
            if (length == word.size())
                break;
            lines.append(word.left(length).toString());
            word = word.mid(length);
        }
        line = word.toString();
        lineStarted = true;
    }
    lines.append(line);
}

namespace {

// Prefixes are tried from this length up, doubling: a line rarely holds more.
constexpr qsizetype firstTry = 64;

} // namespace

bool TextMeasure::fits(const FontSpec& font, QStringView text, double maxWidth)
{
    // Stops at the first prefix that is too wide, so a 300-character candidate is measured at 64,
    // 128, 256 and 300 characters at most.
    for (qsizetype length = std::min(text.size(), firstTry);; length = std::min(text.size(), 2 * length)) {
        if (width(font, text.left(length).toString()) > maxWidth + tolerance)
            return false;
        if (length == text.size())
            return true;
    }
}

// The longest prefix no wider than `maxWidth`, at least one character.
qsizetype TextMeasure::fittingLength(const FontSpec& font, QStringView text, double maxWidth)
{
    qsizetype good = 1;
    // bad starts one past the end; good starts at 1 so a line always takes a character, even one
    // that is too wide.
    qsizetype bad = text.size() + 1;
    for (qsizetype length = std::min(text.size(), firstTry);; length = std::min(text.size(), 2 * length)) {
        if (width(font, text.left(length).toString()) > maxWidth + tolerance) {
            bad = length;
            break;
        }
        good = std::max(good, length);
        if (length == text.size())
            return length;
    }
    // Example: for 150 characters of which 90 fit, 64 fits and 128 does not; halving then tries
    // 96, 80, 88, 92, 90 and 91, and returns 90.
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        if (width(font, text.left(middle).toString()) <= maxWidth + tolerance)
            good = middle;
        else
            bad = middle;
    }
    return good;
}

} // namespace ludora::report
