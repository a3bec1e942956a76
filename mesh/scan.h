#pragma once
// Pulling numbers out of the text of an OBJ line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/error.h"

namespace marlquin {

struct Job;

// The characters a number is made of: digits, ".", "+", "-", "e" and "E".
inline constexpr auto kNumberChars = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("0123456789.+-eE")) table[c] = true;
    return table;
}();

constexpr bool isNumberChar(char c) { return kNumberChars[static_cast<unsigned char>(c)]; }

// Space and tab separate the parts of a line.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trimLeadingBlanks(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    return text.substr(first);
}

inline std::string_view trimBlanks(std::string_view text) {
    text = trimLeadingBlanks(text);
    std::size_t size = text.size();
    while (size > 0 && isBlank(text[size - 1])) --size;
    return text.substr(0, size);
}

// Text to quote in a message: at most limit bytes of it, cut before a UTF-8 sequence and marked
// with "..." when cut, so that a huge line never fills a message box.
std::string excerpt(std::string_view text, std::size_t limit);

// What ParseNum throws when the line holds no number character any more.
class NoNumberLeft : public ConversionError {
public:
    NoNumberLeft() : ConversionError("invalid argument") {}
};

// The value of the longest start of a number text that reads as a decimal number (an optional
// sign, digits with an optional ".", an optional exponent); 0 when no start does. A value too
// small for a double is 0; one too large is an overflow error.
double numberValue(std::string_view text);

// The value of an index text, rounded to the nearest integer with halves to the even neighbour;
// 0 for the empty text. A value outside the 32-bit range is an overflow error.
int32_t indexValue(std::string_view text);

// Drops what precedes the next run of number characters from currentLine, consumes that run and
// returns the value of its longest valid start. Fails with NoNumberLeft when no number character
// is left, and with an overflow when the value is too large for a double.
double ParseNum(Job& job, std::string_view& currentLine);

// The run of number characters at the start of text, once its blanks at both ends are removed;
// the empty text when it begins with "/".
std::string_view FetchNumberFrom(Job& job, std::string_view text);

}  // namespace marlquin
