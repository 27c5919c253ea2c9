#pragma once

// The text forms of a CSV export's fields.

#include <QString>

#include <string>

namespace tovrin::desktop {

// Appends x as C printf "%.17g" writes it in the C locale, except that a NaN
// of either sign is "nan" (infinities are "inf" and "-inf").
void appendCsvNumber(std::string& out, double x);

// The text as a quoted CSV field: inner double quotes doubled, the whole
// wrapped in double quotes. Text from a recording that a spreadsheet would
// run as a formula (starting with "=", "+", "-", "@", a tab or a carriage
// return) gets a leading apostrophe inside the quotes.
QString quoteCsvField(const QString& text);

} // namespace tovrin::desktop
