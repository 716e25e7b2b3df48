#include "ui/searchmatch.h"

#include <QLocale>

namespace searchmatch {

QString comparable(const QString& text, bool caseSensitive)
{
    if (caseSensitive)
        return text;
    // Only Turkish, Azerbaijani and Lithuanian upper-case some letters their own way; for every other
    // locale its upper case is Unicode's, which QString makes without asking the locale (many times
    // faster: a search upper-cases every entry).
    const QLocale locale;
    const QLocale::Language language = locale.language();
    if (language == QLocale::Turkish || language == QLocale::Azerbaijani || language == QLocale::Lithuanian)
        return locale.toUpper(text);
    return text.toUpper();
}

int firstStartingWith(const QStringList& entries, const QString& typed, bool caseSensitive)
{
    const QString wanted = comparable(typed, caseSensitive);
    for (int i = 0; i < entries.size(); ++i) {
        if (comparable(entries[i].left(typed.size()), caseSensitive) == wanted)
            return i;
    }
    return -1;
}

int firstContaining(const QStringList& entries, const QString& text, bool caseSensitive)
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (occurrence(entries[i], text, caseSensitive) >= 0)
            return i;
    }
    return -1;
}

QList<int> matches(const QStringList& entries, const QString& text, bool anywhere, bool caseSensitive,
                   int limit)
{
    QList<int> found;
    if (anywhere && text.isEmpty())
        return found;
    const QString wanted = comparable(text, caseSensitive);
    for (int i = 0; i < entries.size() && found.size() < limit; ++i) {
        const bool hit = anywhere ? occurrence(entries[i], text, caseSensitive) >= 0
                                  : comparable(entries[i].left(text.size()), caseSensitive) == wanted;
        if (hit)
            found.append(i);
    }
    return found;
}

int occurrence(const QString& entry, const QString& text, bool caseSensitive)
{
    if (text.isEmpty())
        return -1;
    const QString haystack = comparable(entry, caseSensitive);
    const QString needle = comparable(text, caseSensitive);
    const int at = haystack.indexOf(needle);
    // Upper-casing can lengthen a text (ß becomes SS); then positions no longer line up with the entry's,
    // so look at each possible start of the entry instead.
    if (at < 0 || haystack.size() == entry.size())
        return at;
    for (int start = 0; start < entry.size(); ++start) {
        if (comparable(entry.mid(start), caseSensitive).startsWith(needle))
            return start;
    }
    return -1;
}

} // namespace searchmatch
