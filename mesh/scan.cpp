#include "mesh/scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "mesh/checked.h"
#include "mesh/job.h"

namespace marlquin {

namespace {

constexpr std::size_t kQuotedNumberLimit = 40;

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number text that from_chars found out of range (digits with an optional point, an
// optional exponent): true when its magnitude is below the smallest double rather than above the
// largest. The order of magnitude of the first significant digit, plus the exponent, decides.
bool belowSmallestDouble(std::string_view number) {
    std::size_t i = (!number.empty() && number[0] == '-') ? 1 : 0;
    long long digits = 0, digitsBeforePoint = -1, firstSignificant = -1;
    for (; i < number.size() && (isDigit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            digitsBeforePoint = digits;
            continue;
        }
        if (firstSignificant < 0 && number[i] != '0') firstSignificant = digits;
        ++digits;
    }
    if (digitsBeforePoint < 0) digitsBeforePoint = digits;
    long long exponent = 0;
    if (i < number.size()) {  // the exponent letter
        bool negative = number[++i] == '-';
        if (number[i] == '-' || number[i] == '+') ++i;
        constexpr long long kSaturated = 1'000'000'000;
        for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), kSaturated);
        if (negative) exponent = -exponent;
    }
    return digitsBeforePoint - firstSignificant - 1 + exponent < 0;
}

// The value of a plain decimal such as -0.125 or 12 of at most 15 digits, false for any other
// text. Such a value is the quotient of two doubles that hold their integers exactly (10^15 is
// below 2^53), so the one division rounds it correctly.
bool plainDecimalValue(std::string_view text, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::size_t kMostDigits = 15;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative;
    uint64_t digits = 0;  // wraps harmlessly on a long run, which is then refused
    const char* const integerStart = p;
    for (; p != end && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    std::size_t digitCount = static_cast<std::size_t>(p - integerStart);
    std::size_t fractionDigits = 0;
    if (p != end && *p == '.') {
        const char* const fractionStart = ++p;
        for (; p != end && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        fractionDigits = static_cast<std::size_t>(p - fractionStart);
        digitCount += fractionDigits;
    }
    if (p != end || digitCount == 0 || digitCount > kMostDigits) return false;
    value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
    if (negative) value = -value;
    return true;
}

}  // namespace

std::string excerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    auto isContinuationByte = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t cut = limit;
    while (cut > 0 && isContinuationByte(text[cut])) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

double numberValue(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return 0;  // "+-1" has no valid start
    }
    double value = 0;
    if (plainDecimalValue({first, static_cast<std::size_t>(last - first)}, value)) return value;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::invalid_argument) return 0;
    if (error == std::errc::result_out_of_range) {
        std::string_view number(first, static_cast<std::size_t>(end - first));
        if (belowSmallestDouble(number)) return number[0] == '-' ? -0.0 : 0.0;
        failOverflow(("the number " + excerpt(text, kQuotedNumberLimit)).c_str());
    }
    return value;
}

int32_t indexValue(std::string_view text) {
    if (text.empty()) return 0;
    // Indices are nearly always plain digit runs, which need no floating point.
    const bool negative = text[0] == '-';
    const std::size_t digits = text.size() - (negative ? 1 : 0);
    if (digits >= 1 && digits <= 9) {
        int32_t value = 0;
        std::size_t i = negative ? 1 : 0;
        for (; i < text.size() && isDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
        if (i == text.size()) return negative ? -value : value;
    }
    double rounded = std::nearbyint(numberValue(text));  // the default rounding mode is halves to even
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        failOverflow(("the index " + excerpt(text, kQuotedNumberLimit)).c_str());
    return static_cast<int32_t>(rounded);
}

double ParseNum(Job& job, std::string_view& currentLine) {
    job.run.CurrentProcedure = "in ParseNum";
    std::size_t start = 0;
    while (start < currentLine.size() && !isNumberChar(currentLine[start])) ++start;
    if (start == currentLine.size()) {
        currentLine = {};
        throw NoNumberLeft();
    }
    std::size_t end = start + 1;
    while (end < currentLine.size() && isNumberChar(currentLine[end])) ++end;
    std::string_view number = currentLine.substr(start, end - start);
    currentLine.remove_prefix(end);
    return numberValue(number);
}

std::string_view FetchNumberFrom(Job& job, std::string_view text) {
    job.run.CurrentProcedure = "in FetchNumberFrom";
    text = trimBlanks(text);
    std::size_t size = 0;
    while (size < text.size() && isNumberChar(text[size])) ++size;
    return text.substr(0, size);
}

}  // namespace marlquin
