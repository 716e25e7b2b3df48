#pragma once

#include "history/changevalues.h"

#include <QString>

// Records and changes in the user's words.
namespace history {

// "Session", "Reassessment", "Father", ... for a table of the program (its name for another table).
QString tableWord(const QString& table, const Values& values = {});
// "Reassessment of 12/03/2024", "Sibling Ana", "School “Aurora”", else the word and the key.
QString recordWords(const QString& table, const QString& key, const Values& values);
// A column's name as the windows label it ("DATE", "NOTES"), else the column's own name.
QString columnWords(const QString& table, const QString& column);
// A kept value as the windows show it: dates dd/mm/yyyy, times hh:mm:ss, "(empty)" for a null.
QString shownValue(const std::optional<QString>& text);

} // namespace history
