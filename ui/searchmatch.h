#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the search dialog matches typed text against its entries. Without case sensitivity both sides are
// compared in upper case by the user's locale, so accented letters fold too (ã matches Ã, A does not).
// Entries are tried in list order; the first match wins.
namespace searchmatch {

QString comparable(const QString& text, bool caseSensitive);

// The first entry whose beginning equals `typed` (an empty text matches every entry), or -1.
int firstStartingWith(const QStringList& entries, const QString& typed, bool caseSensitive);

// The first entry that contains `text`, or -1. An empty text is contained in no entry.
int firstContaining(const QStringList& entries, const QString& text, bool caseSensitive);

// Indexes of the entries that contain `text` (`anywhere`) or begin with it, at most `limit` of them.
// Anywhere, an empty text matches nothing; at the beginning, it matches everything.
QList<int> matches(const QStringList& entries, const QString& text, bool anywhere, bool caseSensitive,
                   int limit);

// Where `text` first occurs inside `entry`, in characters of `entry`; -1 when it does not.
int occurrence(const QString& entry, const QString& text, bool caseSensitive);

} // namespace searchmatch
