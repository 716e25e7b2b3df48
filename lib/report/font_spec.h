/*
 * A font as reports describe it, compared member by member and turned into a QFont for drawing.
 */
#pragma once

#include <QFont>
#include <QString>

namespace ludora::report {

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double pointSize = 12;
    bool bold = false;
    bool italic = false;

    QFont toQFont() const;
    bool operator==(const FontSpec&) const = default;
};

} // namespace ludora::report
