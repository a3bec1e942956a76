#pragma once
// Pulling numbers out of the text of an OBJ line.
#include <string_view>

namespace marlquin {

struct Job;

// The characters a number is made of: digits, ".", "+", "-", "e" and "E".
constexpr bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// Drops what precedes the next run of number characters from currentLine, consumes that run and
// returns the value of its longest valid start. Fails when no number character is left, and with
// an overflow when the value is too large for a double.
double ParseNum(Job& job, std::string_view& currentLine);

// The run of number characters at the start of text, once its blanks at both ends are removed.
std::string_view FetchNumberFrom(Job& job, std::string_view text);

}  // namespace marlquin
