/*
 * Parses a masked-edit description "pattern;save;blank" into a list of positions, each a separator
 * or a place with its kind, whether it is required and its letter case. It converts text between
 * the stored form and the shown form. The stored form holds only the places, or also the
 * separators when the save section starts with anything but '0'. A pattern with bar-separated
 * alternatives keeps the first alternative as this mask and chains the rest into m_longer, and
 * formFor() walks that chain by how many characters are stored. isBlank() and isComplete() check
 * shown text, and lineEditMask() turns this form into a QLineEdit input mask.
 */
#include "lib/dbwidgets/editmask.h"

namespace dbw {

namespace {

// Splits "mask;save;blank" at the unescaped semicolons.
QStringList sections(const QString& text)
{
    // Starts with one empty section, so text without semicolons gives a single part. Escapes are
    // kept only in the first section, which forms() splits again. Once the third section has
    // begun, semicolons stay as text: "00\;0;1;_;" gives "00\;0", "1" and "_;".
    QStringList parts(QString{});
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && parts.size() == 1) {
            parts.last() += c;
            parts.last() += text[++i];
        } else if (c == u';' && parts.size() < 3) {
            parts.append(QString{});
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

// Splits a pattern at its unescaped bars.
QStringList forms(const QString& pattern)
{
    QStringList parts(QString{});
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // The escaped pair is kept whole so the constructor still sees the escape: "0\|0|00" gives
        // "0\|0" and "00".
        if (c == u'\\' && i + 1 < pattern.size()) {
            parts.last() += c;
            parts.last() += pattern[++i];
        } else if (c == u'|') {
            parts.append(QString{});
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

QChar withCase(QChar c, EditMask::Case letterCase)
{
    switch (letterCase) {
    case EditMask::Case::Upper:
        return c.toUpper();
    case EditMask::Case::Lower:
        return c.toLower();
    case EditMask::Case::Keep:
        break;
    }
    return c;
}

} // namespace

EditMask::EditMask(const QString& mask) : m_source(mask)
{
    const QStringList parts = sections(mask);
    // Only the first character of the save and blank sections is read.
    if (parts.size() > 1 && !parts[1].isEmpty())
        m_storesSeparators = parts[1][0] != u'0';
    if (parts.size() > 2 && !parts[2].isEmpty())
        m_blank = parts[2][0];

    const QStringList patternForms = forms(parts[0]);
    if (patternForms.size() > 1) {
        // The save and blank sections are added back so that every longer form shares them:
        // "000|00000;0;_" gives m_longer "00000;0;_", which chains on further when more bars
        // follow.
        QString rest = patternForms.mid(1).join(u'|');
        for (int i = 1; i < parts.size(); ++i)
            rest += u';' + parts[i];
        m_longer = std::make_shared<const EditMask>(rest);
    }
    const QString& pattern = patternForms[0];
    // A case switch applies to every later place until the next one; "<>" goes back to Keep.
    Case letterCase = Case::Keep;
    auto place = [&](Kind kind, bool required) {
        m_positions.append({kind, QChar(), required, letterCase});
        ++m_placeCount;
    };
    auto separator = [&](QChar c) { m_positions.append({Kind::Separator, c, false, Case::Keep}); };
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        switch (c.unicode()) {
        // Here '!' aligns the stored characters to the right (see storedPlaces); it is not a case
        // switch as in lineEditMask().
        case '!':
            m_blanksLeft = true;
            break;
        case '>':
            letterCase = Case::Upper;
            break;
        case '<':
            if (i + 1 < pattern.size() && pattern[i + 1] == u'>') {
                letterCase = Case::Keep;
                ++i;
            } else {
                letterCase = Case::Lower;
            }
            break;
        // A backslash at the very end of the pattern adds nothing.
        case '\\':
            if (i + 1 < pattern.size())
                separator(pattern[++i]);
            break;
        case '0':
            place(Kind::Digit, true);
            break;
        case '9':
            place(Kind::Digit, false);
            break;
        case '#':
            place(Kind::DigitOrSign, false);
            break;
        case 'L':
            place(Kind::Letter, true);
            break;
        case 'l':
            place(Kind::Letter, false);
            break;
        case 'A':
            place(Kind::LetterOrDigit, true);
            break;
        case 'a':
            place(Kind::LetterOrDigit, false);
            break;
        case 'C':
            place(Kind::Any, true);
            break;
        case 'c':
            place(Kind::Any, false);
            break;
        // '_' shows as a space, and space separators are never removed from stored text by
        // storedPlaces().
        case '_':
            separator(u' ');
            break;
        default:
            separator(c);
        }
    }
}

bool EditMask::fits(Kind kind, QChar c)
{
    switch (kind) {
    case Kind::Digit:
        return c.isDigit();
    case Kind::DigitOrSign:
        return c.isDigit() || c == u'+' || c == u'-';
    case Kind::Letter:
        return c.isLetter();
    case Kind::LetterOrDigit:
        return c.isLetterOrNumber();
    case Kind::Any:
        return c.isPrint();
    case Kind::Separator:
        break;
    }
    return false;
}

// The stored characters lined up with the places, one each, unfilled ones as spaces.
QString EditMask::storedPlaces(const QString& stored) const
{
    QString chars = stored;
    // For "000-00", which has five places, the stored "123-45" has six characters, so the '-' is
    // removed and "12345" is left.
    if (chars.size() > m_placeCount) {
        // Text stored with its separators (older rows, or a mask that stores them): drop them.
        QString separators;
        for (const Position& p : m_positions)
            if (p.kind == Kind::Separator && p.separator != u' ')
                separators += p.separator;
        chars.removeIf([&](QChar c) { return separators.contains(c); });
        chars = chars.left(m_placeCount);
    }
    // With five places, "12" becomes "12   ", or "   12" after '!'.
    return m_blanksLeft ? chars.rightJustified(m_placeCount, u' ') : chars.leftJustified(m_placeCount, u' ');
}

int EditMask::storedCharCount(const QString& stored) const
{
    QString separators;
    for (const Position& p : m_positions)
        if (p.kind == Kind::Separator && p.separator != u' ')
            separators += p.separator;
    int count = 0;
    for (QChar c : stored)
        if (!separators.contains(c))
            ++count;
    return count;
}

const EditMask& EditMask::formFor(const QString& stored) const
{
    // For "000|00000", a stored "1234" counts 4, which is more than 3 places, so the longer form
    // is used; "123" keeps this one. Spaces count as characters, and the chain is not followed
    // when separators are stored.
    if (m_longer && !m_storesSeparators && storedCharCount(stored) > m_placeCount)
        return m_longer->formFor(stored);
    return *this;
}

QString EditMask::compacted(const QString& stored) const
{
    if (!m_longer)
        return stored;
    QString compact = stored;
    compact.remove(u' ');
    // "12 4" counts 4 and picks the longer form, but "124" picks this one, so the compact text is
    // returned; when both pick the same form, the stored text comes back unchanged.
    return &formFor(compact) == &formFor(stored) ? stored : compact;
}

QString EditMask::shownText(const QString& stored) const
{
    if (isEmpty())
        return stored;
    QString shown;
    shown.reserve(length());
    if (m_storesSeparators) {
        // Stored text holding separators lines up one to one with the positions; the mask's own
        // separator is shown whatever character is stored there.
        const QString chars = stored.leftJustified(length(), u' ');
        for (int i = 0; i < length(); ++i) {
            const Position& p = m_positions[i];
            const QChar c = chars[i];
            shown += p.kind == Kind::Separator ? p.separator
                     : c == u' '               ? m_blank
                                               : withCase(c, p.letterCase);
        }
        return shown;
    }
    // With "(000) 000;0;_" there are six places: "12345" lines up as "12345 " and shows as "(123)
    // 45_".
    const QString chars = storedPlaces(stored);
    int next = 0;
    for (const Position& p : m_positions) {
        if (p.kind == Kind::Separator) {
            shown += p.separator;
            continue;
        }
        const QChar c = chars[next++];
        shown += c == u' ' ? m_blank : withCase(c, p.letterCase);
    }
    return shown;
}

QString EditMask::storedText(const QString& shown) const
{
    if (isEmpty())
        return shown;
    // Text with no filled place is stored as an empty string.
    if (isBlank(shown))
        return {};
    // Padding with the blank character lets a short shown text be read at every position.
    const QString text = shown.leftJustified(length(), m_blank);
    QString stored;
    for (int i = 0; i < length(); ++i) {
        const Position& p = m_positions[i];
        if (p.kind == Kind::Separator) {
            if (m_storesSeparators)
                stored += p.separator;
        } else {
            stored += isUnfilled(text[i]) ? QChar(u' ') : text[i];
        }
    }
    // trimmed() drops spaces at both ends, including spaces from unfilled places.
    return stored.trimmed();
}

bool EditMask::isBlank(const QString& shown) const
{
    // Positions past the end of the shown text count as unfilled.
    for (int i = 0; i < length(); ++i)
        if (m_positions[i].kind != Kind::Separator && i < shown.size() && !isUnfilled(shown[i]))
            return false;
    return true;
}

bool EditMask::isComplete(const QString& shown) const
{
    for (int i = 0; i < length(); ++i) {
        const Position& p = m_positions[i];
        if (p.kind == Kind::Separator)
            continue;
        const QChar c = i < shown.size() ? shown[i] : m_blank;
        // An unfilled place fails only when it is required; a filled place must fit its kind.
        if (isUnfilled(c) ? p.required : !fits(p.kind, c))
            return false;
    }
    return true;
}

QString EditMask::lineEditMask() const
{
    if (isEmpty())
        return {};
    // In QLineEdit syntax a required digit is '9' and an optional one is '0', the reverse of this
    // mask's letters, and '!' turns case conversion off. Only this form's positions are converted.
    QString mask;
    Case current = Case::Keep;
    for (const Position& p : m_positions) {
        if (p.kind == Kind::Separator) {
            mask += u'\\';
            mask += p.separator;
            continue;
        }
        if (p.letterCase != current) {
            current = p.letterCase;
            mask += current == Case::Upper ? u'>' : current == Case::Lower ? u'<' : u'!';
        }
        switch (p.kind) {
        case Kind::Digit:
            mask += p.required ? u'9' : u'0';
            break;
        case Kind::DigitOrSign:
            mask += u'#';
            break;
        case Kind::Letter:
            mask += p.required ? u'A' : u'a';
            break;
        case Kind::LetterOrDigit:
            mask += p.required ? u'N' : u'n';
            break;
        case Kind::Any:
            mask += p.required ? u'X' : u'x';
            break;
        case Kind::Separator:
            break;
        }
    }
    // The part after the semicolon sets the blank character QLineEdit shows.
    mask += u';';
    mask += m_blank;
    return mask;
}

} // namespace dbw
