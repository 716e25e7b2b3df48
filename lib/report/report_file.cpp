/*
 * Saves a built report as bytes and reads it back. Serialising writes the payload first, then a
 * header carrying its length and SHA-256 hash. Reading checks magic, version, length and hash
 * before parsing anything, then checks every count, item tag, page-number index and outline page
 * while parsing, and requires the stream to end exactly. Any mismatch throws ReportError.
 */
#include "lib/report/report_file.h"

#include "lib/report/report_error.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace ludora::report {

namespace {

constexpr quint32 magic = 0x4C445250; // "LDRP"
constexpr quint16 formatVersion = 2;  // 2: each sheet says which item is its page number
// A fixed stream version keeps the encoding of numbers and Qt types the same whatever Qt the
// program runs on.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// Upper bound on any count read back, so a damaged count cannot make the reader loop over millions
// of entries.
constexpr qint32 maxCount = 10'000'000;

// Each item is written as a one-byte tag followed by its fields; on reading, the tag chooses which
// item type to build.
enum ItemTag : quint8
{
    RectTag = 1,
    LineTag = 2,
    TextTag = 3
};

[[noreturn]] void damaged()
{
    throw ReportError(QStringLiteral("The report file is damaged."));
}

void write(QDataStream& out, const FontSpec& font)
{
    out << font.family << font.pointSize << font.bold << font.italic;
}

// The stream status is not checked here; deserializeBuiltReport checks it once at the end.
void read(QDataStream& in, FontSpec& font)
{
    in >> font.family >> font.pointSize >> font.bold >> font.italic;
}

// Anything that is neither a rect nor a line is written as a text item.
void write(QDataStream& out, const PageItem& item)
{
    if (const auto* rect = std::get_if<RectItem>(&item)) {
        out << quint8(RectTag) << rect->rect << rect->fill;
    } else if (const auto* line = std::get_if<LineItem>(&item)) {
        // The line style is stored as one byte, 1 for dotted and 0 for solid.
        out << quint8(LineTag) << line->from << line->to << line->thickness
            << quint8(line->style == LineStyle::Dotted) << line->color;
    } else {
        const auto& text = std::get<TextItem>(item);
        out << quint8(TextTag) << text.box << text.origin << text.text;
        write(out, text.font);
        out << text.color;
    }
}

PageItem readItem(QDataStream& in)
{
    // An unread tag stays 0, which matches no case, so a failed stream also lands in damaged().
    quint8 tag = 0;
    in >> tag;
    switch (tag) {
    case RectTag: {
        RectItem rect;
        in >> rect.rect >> rect.fill;
        return rect;
    }
    case LineTag: {
        LineItem line;
        quint8 dotted = 0;
        in >> line.from >> line.to >> line.thickness >> dotted >> line.color;
        line.style = dotted ? LineStyle::Dotted : LineStyle::Solid;
        return line;
    }
    case TextTag: {
        TextItem text;
        in >> text.box >> text.origin >> text.text;
        read(in, text.font);
        in >> text.color;
        return text;
    }
    default:
        damaged();
    }
}

qint32 readCount(QDataStream& in)
{
    // Starts at -1, so a count that failed to read is rejected as negative.
    qint32 count = -1;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || count > maxCount)
        damaged();
    return count;
}

} // namespace

QByteArray serializeBuiltReport(const BuiltReport& report)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << report.title << report.errors << qint32(report.pages.size());
    for (const BuiltPage& page : report.pages) {
        out << page.size << qint32(page.items.size());
        for (const PageItem& item : page.items)
            write(out, item);
        // The page-number index follows the items, as format 2 reads it.
        out << qint32(page.pageNumberItem);
    }
    out << qint32(report.outline.size());
    for (const OutlineEntry& entry : report.outline)
        out << entry.text << qint32(entry.page) << entry.top;

    QByteArray bytes;
    QDataStream header(&bytes, QIODevice::WriteOnly);
    header.setVersion(streamVersion);
    // The header is written after the payload because it carries the payload's length and hash.
    header << magic << formatVersion << quint64(payload.size())
           << QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    return bytes + payload;
}

BuiltReport deserializeBuiltReport(const QByteArray& bytes)
{
    QDataStream header(bytes);
    header.setVersion(streamVersion);
    quint32 fileMagic = 0;
    quint16 version = 0;
    header >> fileMagic >> version;
    // A short stream or wrong magic means the bytes are no saved report at all.
    if (header.status() != QDataStream::Ok || fileMagic != magic)
        throw ReportError(QStringLiteral("The file is not a saved report."));
    // Older versions are read; for version 1 pageNumberItem is left as BuiltPage sets it.
    if (version > formatVersion)
        throw ReportError(QStringLiteral("The report file was saved by a newer version of the program."));
    quint64 length = 0;
    QByteArray hash;
    header >> length >> hash;
    const qint64 payloadStart = header.device()->pos();
    // The length must match the bytes after the header exactly, so a truncated or padded file
    // fails before hashing.
    if (header.status() != QDataStream::Ok || length != quint64(bytes.size() - payloadStart))
        damaged();
    const QByteArray payload = bytes.mid(payloadStart);
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != hash)
        damaged();

    QDataStream in(payload);
    in.setVersion(streamVersion);
    BuiltReport report;
    in >> report.title >> report.errors;
    const qint32 pageCount = readCount(in);
    for (qint32 p = 0; p < pageCount; ++p) {
        BuiltPage page;
        in >> page.size;
        const qint32 itemCount = readCount(in);
        // Reading stops once the stream has failed; the check at the end then reports the damage.
        for (qint32 i = 0; i < itemCount && in.status() == QDataStream::Ok; ++i)
            page.items.append(readItem(in));
        if (version >= 2) {
            qint32 number = -1;
            in >> number;
            // -1 means no page-number line; any other value must name a text item, the only kind
            // writePageNumbers fills.
            if (number < -1 || number >= page.items.size() ||
                (number >= 0 && !std::holds_alternative<TextItem>(page.items.at(number))))
                damaged();
            page.pageNumberItem = number;
        }
        report.pages.append(page);
    }
    const qint32 outlineCount = readCount(in);
    for (qint32 i = 0; i < outlineCount; ++i) {
        OutlineEntry entry;
        qint32 page = 0;
        in >> entry.text >> page >> entry.top;
        entry.page = page;
        // Every outline entry must point at a page that was read.
        if (page < 0 || page >= report.pages.size())
            damaged();
        report.outline.append(entry);
    }
    // Bytes left over after the outline count as damage too.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        damaged();
    return report;
}

void saveBuiltReport(const BuiltReport& report, const QString& path)
{
    QSaveFile file(path);
    // QSaveFile replaces an existing file only when commit succeeds, so a failed save leaves it as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(serializeBuiltReport(report)) < 0 || !file.commit())
        throw ReportError(QStringLiteral("Cannot save the report to %1: %2").arg(path, file.errorString()));
}

BuiltReport openBuiltReport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // The whole file is read into memory before being checked.
    return deserializeBuiltReport(file.readAll());
}

} // namespace ludora::report
