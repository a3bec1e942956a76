/*
 * Turns option text into numbers, giving an empty optional for whatever is malformed or out of
 * range. Both parsers check the characters first and convert afterwards, which keeps out forms the
 * conversion alone might accept, and a separate function words the whole-number error.
 */
#include "cli/option_values.h"

#include <charconv>

namespace marlquin::cli {

namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<long long> wholeNumberOf(std::string_view text, long long least, long long most) {
    // When least is not negative, the minus stays in the text and fails the digit test.
    const bool negative = least < 0 && text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    if (!allDigits(digits)) return std::nullopt;
    constexpr unsigned long long kLargest = 1'000'000'000'000'000'000;  // beyond every option's range
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The cap of 10^18 fits in a long long, so the cast and the negation below cannot overflow.
    if (error != std::errc{} || end != digits.data() + digits.size() || magnitude > kLargest) return std::nullopt;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < least || value > most) return std::nullopt;
    return value;
}

// Digits are required on both sides of a point, so "45" and "22.5" pass, while ".5", "5.", "-5"
// and "1e2" do not. 180 is accepted and 180.5 refused.
std::optional<double> degreesOf(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || value > 180) return std::nullopt;
    return value;
}

std::string wholeNumberProblem(std::string_view text, long long least, long long most) {
    return "takes a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
           " in decimal digits, not \"" + std::string(text) + "\"";
}

}  // namespace marlquin::cli
