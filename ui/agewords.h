#pragma once

#include <QDate>
#include <QString>

// `AgeInWords`: the whole days from `earlier` to `later` as years of 365 days and months of 30, in
// words ("8 years and 2 months", "1 year and 1 month", "0 years"); empty when either date is empty.
QString AgeInWords(const QDate& earlier, const QDate& later);
