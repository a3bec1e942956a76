#pragma once
// Pulling numbers out of the text of an OBJ line, with the reader's bookkeeping.
#include <string_view>

#include "numbers/from_text.h"

namespace marlquin {

struct Job;

// Drops what precedes the next run of number characters from currentLine, consumes that run and
// returns the value of its longest valid start. Fails with NoNumberLeft when no number character
// is left, and with an overflow when the value is too large for a double.
double ParseNum(Job& job, std::string_view& currentLine);

// The run of number characters at the start of text, once its blanks at both ends are removed;
// the empty text when it begins with "/".
std::string_view FetchNumberFrom(Job& job, std::string_view text);

}  // namespace marlquin
