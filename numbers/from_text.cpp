#include "numbers/from_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "run/checked.h"

namespace marlquin {

namespace {

constexpr std::size_t kQuotedNumberLimit = 40;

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

}  // namespace

std::string excerpt(std::string_view text, std::size_t limit) {
    auto isContinuationByte = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t cut = text.size();
    if (cut > limit) {
        constexpr std::size_t kLongestSequenceTail = 3;  // a UTF-8 letter is at most 4 bytes
        cut = limit;
        while (cut > 0 && limit - cut < kLongestSequenceTail && isContinuationByte(text[cut])) --cut;
        if (isContinuationByte(text[cut])) cut = limit;  // not UTF-8: cut at the limit
    }
    std::string quoted;
    quoted.reserve(cut + 3);
    for (char c : text.substr(0, cut)) {
        if (c == '\0') quoted += "\\0";  // a message stops at a NUL, which binary data may hold
        else quoted += c;
    }
    if (cut < text.size()) quoted += "...";
    return quoted;
}

double numberValue(std::string_view text, bool* whole) {
    bool wholeText = false;
    if (whole == nullptr) whole = &wholeText;
    *whole = false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return 0;  // "+-1" has no valid start
    }
    double value = 0;
    if (scanPlainDecimal(first, last, value) == last) {
        *whole = true;
        return value;
    }
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::invalid_argument) return 0;
    *whole = end == last;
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

}  // namespace marlquin
