#pragma once
// How the property pages read a number typed into a text box.
#include <cstdint>
#include <string_view>

namespace marlquin::controls {

// The leading decimal number of the text, with a full stop as the decimal point whatever the
// locale and every space ignored, rounded to a whole number with halves to the even neighbour;
// 0 when the text does not begin with a number. A value beyond 32 bits is an overflow error.
std::int32_t wholeNumberFromText(std::string_view text);

}  // namespace marlquin::controls
