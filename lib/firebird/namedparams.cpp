#include "lib/firebird/namedparams.h"

namespace fb {
namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past a quoted run that starts at `from` (the opening quote), doubled quotes included.
qsizetype skipQuoted(const QString& s, qsizetype from)
{
    const QChar quote = s.at(from);
    qsizetype i = from + 1;
    while (i < s.size()) {
        if (s.at(i) == quote) {
            // A doubled quote, as in 'it''s', belongs to the text and does not close it.
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the string.
    return i;
}

} // namespace

PositionalSql toPositional(const QString& sql)
{
    PositionalSql out;
    out.sql.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = skipQuoted(sql, i);
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // The comment stops before the newline, which the next pass copies as an ordinary
            // character.
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1)) &&
                   (i == 0 || !isNamePart(sql.at(i - 1)))) {
            // A colon right after a letter, digit, '_' or '$' is copied as it stands, so "a:b" is
            // left alone.
            end = i + 1;
            while (end < n && isNamePart(sql.at(end)))
                ++end;
            // The stored name leaves out the colon.
            out.names.append(sql.mid(i + 1, end - i - 1));
            out.sql.append(u'?');
            i = end;
            continue;
        }
        out.sql.append(QStringView(sql).mid(i, end - i));
        i = end;
    }
    return out;
}

} // namespace fb
