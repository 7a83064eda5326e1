#pragma once
// Numbers in material formulas and composite files are written with a point
// whatever the user's locale (the GUI sets the process locale from the system).

#include <string>

namespace elements {

// Reads a decimal number as std::stod does in the "C" locale: leading white space
// skipped, characters after the number ignored. Throws std::invalid_argument
// "invalid stod argument" when no number starts the text, std::out_of_range
// "stod argument out of range" when it does not fit a double.
double decimalFromText(const std::string& text);

}  // namespace elements
