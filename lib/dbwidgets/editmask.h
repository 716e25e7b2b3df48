#pragma once

#include <QChar>
#include <QString>
#include <QVector>

#include <memory>

namespace dbw {

// An edit mask in the common notation: "mask;save;blank".
//   0 required digit      9 optional digit       # optional digit or sign
//   L required letter     l optional letter      A / a required / optional letter or digit
//   C required character  c optional character   _ a space shown as a separator
//   > upper case from here on, < lower case, <> no case change, \ the next character is a separator,
//   ! unfilled optional places show as leading blanks (otherwise as trailing ones).
// After the first semicolon 0 means separators are not stored (1, the default, stores them); after the
// second comes the character shown in an unfilled place (default '_').
// Stored text keeps unfilled places inside the value as spaces and drops them at both ends.
// A pattern may name a longer form after a bar, "short|long;save;blank" (a phone number of ten digits
// or of eleven): a value takes the first form whose places hold it, and a box that is full switches to
// the longer form when one more character is typed.
class EditMask
{
public:
    enum class Kind
    {
        Separator,
        Digit,
        DigitOrSign,
        Letter,
        LetterOrDigit,
        Any
    };
    enum class Case
    {
        Keep,
        Upper,
        Lower
    };

    struct Position
    {
        Kind kind = Kind::Separator;
        QChar separator; // for Kind::Separator
        bool required = false;
        Case letterCase = Case::Keep;
    };

    EditMask() = default;
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    const QString& source() const { return m_source; }
    const QVector<Position>& positions() const { return m_positions; }
    int length() const { return int(m_positions.size()); }
    int placeCount() const { return m_placeCount; }
    bool storesSeparators() const { return m_storesSeparators; }
    QChar blank() const { return m_blank; }
    bool blanksLeft() const { return m_blanksLeft; }

    // The next longer form, if the mask has one.
    const EditMask* longerForm() const { return m_longer.get(); }
    // The form, this one or a longer one, whose places hold the stored text.
    const EditMask& formFor(const QString& stored) const;
    // The stored text without the unfilled places inside it, when a shorter form than `form` holds it
    // (a value typed into the longer form that turned out short).
    QString compacted(const QString& stored) const;

    // The text as the box shows it, separators in place and unfilled places blank.
    QString shownText(const QString& stored) const;
    // The text to store from what the box shows.
    QString storedText(const QString& shown) const;
    // Nothing typed in any place.
    bool isBlank(const QString& shown) const;
    // Every required place holds a character it accepts.
    bool isComplete(const QString& shown) const;
    // What a box may be left with: blank, or complete.
    bool accepts(const QString& shown) const { return isBlank(shown) || isComplete(shown); }

    // The same mask in QLineEdit's input-mask notation.
    QString lineEditMask() const;

    static bool fits(Kind kind, QChar c);

private:
    bool isUnfilled(QChar c) const { return c == m_blank || c == u' '; }
    QString storedPlaces(const QString& stored) const;
    int storedCharCount(const QString& stored) const;

    QString m_source;
    QVector<Position> m_positions;
    int m_placeCount = 0;
    bool m_storesSeparators = true;
    QChar m_blank = u'_';
    bool m_blanksLeft = false;
    std::shared_ptr<const EditMask> m_longer;
};

} // namespace dbw
