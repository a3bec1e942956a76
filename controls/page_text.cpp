#include "controls/page_text.h"

#include <string>

#include "controls/control_framework.h"
#include "numbers/from_text.h"

namespace marlquin::controls {

std::int32_t wholeNumberFromText(std::string_view text) {
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t') packed += c;
    // Only a digit or a point may follow the sign: no "inf" or "nan" for a limit.
    std::size_t first = !packed.empty() && (packed[0] == '+' || packed[0] == '-') ? 1 : 0;
    if (first == packed.size() || !(isDigit(packed[first]) || packed[first] == '.')) return 0;
    double value = 0;
    try {
        value = numberValue(packed);
    } catch (const ConversionError&) {
        raiseError(kErrOverflow, "PropertyPage");
    }
    return roundToLong(value, "PropertyPage");
}

}  // namespace marlquin::controls
