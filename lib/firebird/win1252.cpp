/*
 * Converts between Windows-1252 bytes and QString, one UTF-16 unit per byte each way. Decoding
 * reads through a 256-entry table built at compile time, or takes a Latin-1 fast path when no byte
 * falls in 0x80..0x9F. Encoding maps each unit back through byteFor and throws on the first one
 * that has no byte.
 */
#include "lib/firebird/win1252.h"

#include "lib/firebird/error.h"

#include <array>

namespace fb {
namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined, which decode
// to the control character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Starts as the identity map (Latin-1), then overwrites only the defined entries of 0x80..0x9F.
constexpr std::array<char16_t, 256> kDecode = [] {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = char16_t(b);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[size_t(i)] != 0)
            table[size_t(0x80 + i)] = kHighControls[size_t(i)];
    return table;
}();

int byteFor(char16_t ch)
{
    // Units below 0x80 and in 0xA0..0xFF are their own byte; any other unit is searched for in the
    // high block, and -1 means no byte holds it.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == ch && ch != 0)
            return 0x80 + i;
    return -1;
}

bool hasHighControls(const unsigned char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if ((data[i] & 0xE0) == 0x80)
            return true;
    return false;
}

} // namespace

QString decodeWin1252(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Everything but 0x80..0x9F reads as Latin-1, which Qt widens in bulk.
    if (!hasHighControls(bytes, size))
        return QString::fromLatin1(data, size);
    // Each byte yields exactly one UTF-16 unit, so the output length equals the input length.
    QString out(size, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = kDecode[bytes[i]];
    return out;
}

QByteArray encodeWin1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text.at(i).unicode());
        if (b < 0) {
            // A high surrogate with a unit after it is reported as one code point, and both units
            // are quoted in the message.
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
            const uint code =
                pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
            // The code is upper-case hex padded to four digits, e.g. 0x3B1 gives "U+03B1".
            throw Error(QStringLiteral("The character \"%1\" (U+%2) cannot be stored: the database keeps "
                                       "text in the Windows-1252 character set")
                            .arg(text.mid(i, pair ? 2 : 1),
                                 QString::number(code, 16).toUpper().rightJustified(4, u'0')));
        }
        dst[i] = static_cast<char>(b);
    }
    return out;
}

} // namespace fb
