#pragma once

#include <QString>

namespace ds {

// Program-wide display formats of dates and times.
struct Formats
{
    QString shortDate = QStringLiteral("dd/MM/yyyy");
    QString longTime = QStringLiteral("HH:mm:ss");
};

Formats& formats();

} // namespace ds
