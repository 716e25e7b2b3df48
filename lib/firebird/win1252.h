#pragma once

#include <QByteArray>
#include <QString>

namespace fb {

// Text travels to and from the server as Windows-1252. Qt's own codecs do not offer it on every
// build, and a silent '?' for an unmappable character would corrupt stored text.
QString decodeWin1252(const char* data, qsizetype size);
inline QString decodeWin1252(const QByteArray& bytes)
{
    return decodeWin1252(bytes.constData(), bytes.size());
}

// Throws fb::Error naming the first character that Windows-1252 cannot hold.
QByteArray encodeWin1252(const QString& text);

} // namespace fb
