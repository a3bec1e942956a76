#pragma once
// The values of the command line's options as a user writes them: numbers in decimal digits only
// (no sign where none is wanted, no 0x, and a leading zero is no octal), in their range.
#include <optional>
#include <string>
#include <string_view>

namespace marlquin::cli {

// A whole number from least to most: decimal digits, after a minus only when least is negative.
std::optional<long long> wholeNumberOf(std::string_view text, long long least, long long most);

// Degrees from 0 to 180: decimal digits, with a fractional part after a point.
std::optional<double> degreesOf(std::string_view text);

// What is wrong with a value of a whole-number option, for the usage error that names it.
std::string wholeNumberProblem(std::string_view text, long long least, long long most);

}  // namespace marlquin::cli
