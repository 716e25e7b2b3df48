#pragma once

#include "lib/report/built_report.h"

#include <QByteArray>
#include <QString>

namespace ludora::report {

// A built report saved to a file and opened again, page for page as it was built.
// The file: magic "LDRP", a format version, the payload's length and SHA-256, then the payload
// (QDataStream). Both functions throw ReportError with a message for the user.
void saveBuiltReport(const BuiltReport& report, const QString& path);
BuiltReport openBuiltReport(const QString& path);

QByteArray serializeBuiltReport(const BuiltReport& report);
BuiltReport deserializeBuiltReport(const QByteArray& bytes);

} // namespace ludora::report
