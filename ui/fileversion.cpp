#include "ui/fileversion.h"

#include <QCoreApplication>
#include <QVersionNumber>

QString FileVersionText()
{
    return FileVersionText(QCoreApplication::applicationVersion());
}

QString FileVersionText(const QString& version)
{
    const QVersionNumber number = QVersionNumber::fromString(version.trimmed());
    if (number.isNull())
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(number.segmentAt(0))
        .arg(number.segmentAt(1))
        .arg(number.segmentAt(2))
        .arg(number.segmentAt(3));
}
