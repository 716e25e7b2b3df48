/*
 * Grows the text word by word from a fixed seed, so every call gives the same characters.
 */
#include "tests/support/longtext.h"

QString longNotes(qsizetype size, bool blanks)
{
    QString notes;
    notes.reserve(size);
    quint32 seed = 12345;
    while (notes.size() < size) {
        seed = seed * 1103515245 + 12345;
        const int length = 1 + int((seed >> 16) % 12);
        for (int i = 0; i < length; ++i)
            notes += QChar(u'a' + (i * 7 + int(seed >> 8)) % 26);
        if (blanks)
            notes += (seed >> 24) % 60 == 0 ? u'\n' : u' ';
    }
    // The last word usually overruns size and is cut here.
    notes.truncate(size);
    return notes;
}
