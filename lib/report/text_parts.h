#pragma once

#include <QList>
#include <QString>

namespace ludora::report {

// A piece of a text object's text: literal text, a field reference "[dataset.FIELD]" or a variable "[Name]".
struct TextPart
{
    enum class Kind
    {
        Literal,
        Field,
        Variable
    };
    Kind kind = Kind::Literal;
    QString text;    // the literal, or the variable's name
    QString dataset; // field references only
    QString field;
};

QList<TextPart> splitTextParts(const QString& text);

} // namespace ludora::report
