#include "numbers/to_text.h"

#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace marlquin {

namespace {

// Up to sixteen ASCII digits, padded with "0", held in two words: digit 0 is the lowest byte of
// `first`. Whole words are stored at once, lowest byte first; the layout below thus leaves
// characters past the end of the text in the caller's room.
struct DigitBlock {
    uint64_t first;   // digits 0 to 7
    uint64_t second;  // digits 8 to 15
};

constexpr uint64_t kEightZeros = 0x3030303030303030;

uint64_t lowestByteFirst(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}

void store(char* out, uint64_t word) {
    word = lowestByteFirst(word);
    std::memcpy(out, &word, sizeof word);
}

uint64_t load(const char* in) {
    uint64_t word;
    std::memcpy(&word, in, sizeof word);
    return lowestByteFirst(word);
}

void store(char* out, DigitBlock digits) {
    store(out, digits.first);
    store(out + 8, digits.second);
}

char firstDigit(DigitBlock digits) { return static_cast<char>(digits.first & 0xff); }

// The block without its first `count` digits (0 to 15).
DigitBlock withoutFirst(DigitBlock digits, int count) {
    if (count >= 8) return {digits.second >> (8 * (count - 8)), 0};
    if (count == 0) return digits;
    int bits = 8 * count;
    return {(digits.first >> bits) | (digits.second << (64 - bits)), digits.second >> bits};
}

// How many digits are left when the trailing zeros are dropped; at least one.
int significantDigits(DigitBlock digits) {
    auto zerosAtEnd = [](uint64_t word) { return std::countl_zero(word ^ kEightZeros) / 8; };
    int zeros = digits.second == kEightZeros ? 8 + zerosAtEnd(digits.first) : zerosAtEnd(digits.second);
    return zeros >= 16 ? 1 : 16 - zeros;
}

// The eight digits of a value below 10^8, worked out in every lane of one word at once: the two
// halves of four digits, then the two pairs of each half, then the two digits of each pair. Each
// division is a multiplication by a scaled reciprocal, exact for the lane's range of values.
uint64_t eightDigits(uint32_t value) {
    const uint64_t halves = value / 10000 | uint64_t{value % 10000} << 32;
    uint64_t pairs = (halves * 10486 >> 20) & 0x0000007f0000007f;  // each half / 100
    pairs |= (halves - pairs * 100) << 16;
    uint64_t digits = (pairs * 103 >> 10) & 0x000f000f000f000f;  // each pair / 10
    digits |= (pairs - digits * 10) << 8;
    return digits | kEightZeros;
}

// A value's significant digits and the decimal exponent of the first of them.
struct Digits {
    DigitBlock block;
    int count;
    int exponent;
};

// The digits of a positive value rounded to `precision` significant digits, from std::to_chars.
template <class T>
Digits roundedDigits(T value, int precision) {
    char text[48];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision - 1).ptr;
    char padded[16];
    std::memset(padded, '0', sizeof padded);
    padded[0] = text[0];
    const char* e = std::char_traits<char>::find(text, static_cast<std::size_t>(end - text), 'e');
    if (e - text > 2) std::memcpy(padded + 1, text + 2, static_cast<std::size_t>(e - text - 2));
    Digits d{};
    d.block = {load(padded), load(padded + 8)};
    d.count = significantDigits(d.block);
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, d.exponent);
    return d;
}

static_assert(FLT_EVAL_METHOD == 0, "the rounding below needs arithmetic in the precision of double itself");

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double scaledBy(double value, int scale) {
    return scale >= 0 ? value * kExactPowersOfTen[scale] : value / kExactPowersOfTen[-scale];
}

// The same 15 digits of a positive normal double, found several times faster: scaled by an exact
// power of ten to 15 digits before the point, in one correctly rounded step, and rounded to a
// whole number. Rounding never moves a value past a number the type holds, and every halfway
// point below 2^52 is such a number, so the scaled value lies on the same side of each halfway
// point as the exact product, and rounds alike; only one that lands on a halfway point is in
// doubt. False for those, and where no exact power of ten serves.
bool scaledDigits(double value, int binaryExponent, Digits& d) {
    int scale = 14 - ((binaryExponent * 78913) >> 18);  // floor(log10(2^e)) is the exponent or one below it
    if (scale < -21 || scale > 22) return false;
    double scaled = scaledBy(value, scale);
    if (scaled >= 1e15) scaled = scaledBy(value, --scale);
    double whole = (scaled + 0x1p52) - 0x1p52;  // to the nearest whole number, as 0 <= scaled < 2^52
    if (!(std::fabs(scaled - whole) < 0.5)) return false;
    auto rounded = static_cast<uint64_t>(whole);
    d.exponent = 14 - scale;
    if (rounded == 1000000000000000) {  // rounding up gave a sixteenth digit
        rounded /= 10;
        ++d.exponent;
    }
    uint64_t sixteen = rounded * 10;
    d.block = {eightDigits(static_cast<uint32_t>(sixteen / 100000000)), eightDigits(static_cast<uint32_t>(sixteen % 100000000))};
    d.count = significantDigits(d.block);
    return true;
}

char* writeExponent(char* out, int exponent) {
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

// Fixed form for exponents from -4 to precision - 1, else exponent form.
char* layOut(char* out, const Digits& d, int precision) {
    if (d.exponent < -4 || d.exponent >= precision) {
        *out = firstDigit(d.block);
        if (d.count == 1) return writeExponent(out + 1, d.exponent);
        out[1] = '.';
        store(out + 2, withoutFirst(d.block, 1));
        return writeExponent(out + d.count + 1, d.exponent);
    }
    if (d.exponent < 0) {  // "0.", the zeros after the point, the digits
        store(out, kEightZeros);
        out[1] = '.';
        out += 1 - d.exponent;
        store(out, d.block);
        return out + d.count;
    }
    const int whole = d.exponent + 1;
    store(out, d.block);  // the digits before the point, padded with zeros when there are not enough
    if (d.count <= whole) return out + whole;
    out[whole] = '.';
    store(out + whole + 1, withoutFirst(d.block, whole));
    return out + d.count + 1;
}

char* nonFinite(char* out, bool negative, bool infinite) {
    if (negative) *out++ = '-';
    std::memcpy(out, infinite ? "INF" : "NAN", 3);
    return out + 3;
}

template <class T>
char* general(char* out, T value, int precision) {
    if (value == 0) {  // either zero
        *out++ = '0';
        return out;
    }
    if (!std::isfinite(value)) return nonFinite(out, std::signbit(value), std::isinf(value));
    *out = '-';
    out += std::signbit(value);  // without a branch: signs come in no order a predictor could learn
    return layOut(out, roundedDigits(std::fabs(value), precision), precision);
}

// Most coordinates come from files that give a few decimals (six, in Poser's case). A magnitude
// that is the double nearest to a number of at most eight decimals below 10^7 lies within half a
// unit of the fifteenth digit of that number, so the general form writes exactly that number.
// Null, and nothing written, for every other magnitude.
char* fewDecimals(char* out, double magnitude) {
    if (!(magnitude >= 1e-4 && magnitude < 1e7)) return nullptr;
    const auto hundredMillionths = static_cast<uint64_t>(magnitude * 1e8 + 0.5);
    if (static_cast<double>(hundredMillionths) / 1e8 != magnitude) return nullptr;
    const auto whole = static_cast<uint32_t>(hundredMillionths / 100000000);
    const auto fraction = static_cast<uint32_t>(hundredMillionths % 100000000);
    if (whole < 10)
        *out++ = static_cast<char>('0' + whole);
    else
        out = std::to_chars(out, out + 8, whole).ptr;
    if (fraction == 0) return out;
    const uint64_t digits = eightDigits(fraction);
    *out = '.';
    store(out + 1, digits);
    return out + 9 - std::countl_zero(digits ^ kEightZeros) / 8;
}

char* generalDouble(char* out, double value) {
    *out = '-';  // stays only before a negative value
    if (char* end = fewDecimals(out + std::signbit(value), std::fabs(value))) return end;
    const auto bits = std::bit_cast<uint64_t>(value);
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    Digits d;
    if (biasedExponent == 0 || biasedExponent == 0x7ff || !scaledDigits(std::fabs(value), biasedExponent - 1023, d))
        return general(out, value, 15);  // zeros, subnormals, infinities, NaNs and near-halfway values
    *out = '-';
    out += bits >> 63;
    return layOut(out, d, 15);
}

}  // namespace

char* BareNumber(char* out, double value) { return generalDouble(out, value); }

std::string zeroPadded(long long number, std::size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string groupedCount(long long count) {
    const std::string digits = std::to_string(count);
    const std::size_t first = count < 0 ? 1 : 0;
    std::string grouped = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

char* BareNumber(char* out, float value) { return general(out, value, 7); }

}  // namespace marlquin
