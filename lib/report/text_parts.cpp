/*
 * Splits a text into literal runs and bracketed references in one pass: "[[" stands for '[', a '['
 * with no later ']' is kept literally along with the rest of the text, and adjacent literal
 * characters form a single part.
 */
#include "lib/report/text_parts.h"

namespace ludora::report {

namespace {

TextPart referencePart(const QString& inner)
{
    TextPart part;
    // Only the first dot divides: "a.b.c" is dataset "a" and field "b.c"; with no dot the whole
    // name is a variable.
    const qsizetype dot = inner.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        part.kind = TextPart::Kind::Variable;
        part.text = inner;
    } else {
        part.kind = TextPart::Kind::Field;
        part.dataset = inner.left(dot);
        part.field = inner.mid(dot + 1);
    }
    return part;
}

} // namespace

QList<TextPart> splitTextParts(const QString& text)
{
    QList<TextPart> parts;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            parts.append(TextPart{TextPart::Kind::Literal, literal, {}, {}});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        flushLiteral();
        parts.append(referencePart(text.mid(i + 1, close - i - 1)));
        i = close;
    }
    flushLiteral();
    return parts;
}

} // namespace ludora::report
