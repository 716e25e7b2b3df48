#pragma once

#include "lib/dbwidgets/editmask.h"

#include <QDate>

#include <functional>

namespace dbw {

// How a date is typed, in every box of the program that takes one: dd/mm/yyyy in eight digit places
// (digits alone fill them, the separators are skipped); a two-digit year is widened by a century window
// (years up to it in the 2000s, higher ones in the 1900s), a three- or four-digit year is taken as
// written, and the day must exist.
namespace datetyping {

inline constexpr int kDefaultCenturyWindow = 30;
extern const QString kMask;

enum class Reading
{
    Blank,
    Valid,
    Invalid
};

// Reads what a box masked with kMask shows.
Reading read(const QString& shown, QDate& date, int centuryWindow = kDefaultCenturyWindow);

// The date shown, as the dataset's date text ("" when blank); throws ds::Error when it is not a date.
QString storedDateText(const QString& shown);

// Today, for a year typed with one digit; tests put their own clock here. Returns the one it replaces.
using Today = std::function<QDate()>;
Today setToday(Today today);

} // namespace datetyping

} // namespace dbw
