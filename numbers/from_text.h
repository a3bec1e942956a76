#pragma once
// Reading numbers from text: the characters they are made of, their values, and the scanning
// loops the readers run over a line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/error.h"

namespace marlquin {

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
// with "..." when cut, so that a huge line never fills a message box. A NUL byte is shown as \0.
std::string excerpt(std::string_view text, std::size_t limit);

// What ParseNum throws when the line holds no number character any more.
class NoNumberLeft : public ConversionError {
public:
    NoNumberLeft() : ConversionError("invalid argument") {}
};

// The value of the longest start of a number text that reads as a decimal number (an optional
// sign, digits with an optional ".", an optional exponent); 0 when no start does. A value too
// small for a double is 0; one too large is an overflow error.
// whole, when given, tells whether that start is the whole text.
double numberValue(std::string_view text, bool* whole = nullptr);

// The value of an index text, rounded to the nearest integer with halves to the even neighbour;
// 0 for the empty text. A value outside the 32-bit range is an overflow error.
int32_t indexValue(std::string_view text);

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a plain decimal such as -0.125 or 12 of 1 to 15 digits at first and returns the end of
// it, or nullptr when the text there is no such decimal. Its value is the quotient of two doubles
// that hold their integers exactly (10^15 is below 2^53), so the one division rounds it correctly.
inline const char* scanPlainDecimal(const char* first, const char* last, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::ptrdiff_t kMostDigits = 15;
    const char* p = first;
    const bool negative = p != last && *p == '-';
    p += negative;
    uint64_t digits = 0;  // wraps harmlessly on a long run, which is then refused
    const char* const integerStart = p;
    for (; p != last && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    std::ptrdiff_t digitCount = p - integerStart;
    std::ptrdiff_t fractionDigits = 0;
    if (p != last && *p == '.') {
        const char* const fractionStart = ++p;
        for (; p != last && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        fractionDigits = p - fractionStart;
        digitCount += fractionDigits;
    }
    if (digitCount == 0 || digitCount > kMostDigits) return nullptr;
    value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
    if (negative) value = -value;
    return p;
}

// ParseNum on [p, last) without its bookkeeping: skips what is no number character, consumes
// the run of number characters after it and returns the value of its longest valid start. It
// also tells whether the number was not read as written: text other than blanks skipped before
// it, or a run of number characters whose valid start is shorter than the run.
inline double takeNumber(const char*& p, const char* last, bool& textSkipped) {
    while (p != last && isBlank(*p)) ++p;
    if (p != last && !isNumberChar(*p)) textSkipped = true;
    while (p != last && !isNumberChar(*p)) ++p;
    if (p == last) throw NoNumberLeft();
    double value = 0;
    if (const char* end = scanPlainDecimal(p, last, value); end != nullptr && (end == last || !isNumberChar(*end))) {
        p = end;
        return value;
    }
    const char* const start = p;
    while (p != last && isNumberChar(*p)) ++p;
    bool whole = false;
    value = numberValue({start, static_cast<std::size_t>(p - start)}, &whole);
    if (!whole) textSkipped = true;
    return value;
}

inline double takeNumber(const char*& p, const char* last) {
    bool textSkipped = false;
    return takeNumber(p, last, textSkipped);
}

// The index written at p: the run of number characters there, consumed and read as indexValue
// reads it (0 when p holds no number character).
inline int32_t takeIndex(const char*& p, const char* last) {
    if (p == last || !isNumberChar(*p)) return 0;
    constexpr std::ptrdiff_t kMostQuickDigits = 9;  // below 2^31 whatever they are
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    const char* const digitsStart = q;
    int32_t value = 0;
    for (; q != last && isDigit(*q) && q - digitsStart < kMostQuickDigits; ++q) value = value * 10 + (*q - '0');
    if (q != digitsStart && (q == last || !isNumberChar(*q))) {
        p = q;
        return negative ? -value : value;
    }
    const char* const start = p;
    while (p != last && isNumberChar(*p)) ++p;
    return indexValue({start, static_cast<std::size_t>(p - start)});
}

}  // namespace marlquin
