#pragma once
// The three text forms of every number the program writes. The general form is that of C's
// "%.15G" for a double, "%.7G" for a float and all digits for a whole number, always with "." and
// never with a thousands separator, whatever the locale; a negative zero is written as zero.
//
//   BareNumber    the general form                      -2.5   100   1.5E+20   0.5
//   SignedNumber  a blank before a value that is not    -2.5   " 100"
//                 negative, then the general form
//   PrintedNumber the signed form and one blank         "-2.5 "  " 100 "
//
// The char* forms write at out and return the end of the text. Out must have room for
// kMaxNumberChars characters: the text is shorter, and what follows it in that room may be
// overwritten. They allocate nothing; the writers format straight into their output buffer.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace marlquin {

inline constexpr std::size_t kMaxNumberChars = 40;

char* BareNumber(char* out, double value);
char* BareNumber(char* out, float value);
inline char* BareNumber(char* out, int32_t value) { return std::to_chars(out, out + 12, value).ptr; }

template <class T>
char* SignedNumber(char* out, T value) {
    if (!(value < 0)) *out++ = ' ';
    return BareNumber(out, value);
}

template <class T>
char* PrintedNumber(char* out, T value) {
    out = SignedNumber(out, value);
    *out++ = ' ';
    return out;
}

// The whole number with leading zeros up to `width` characters ("007"), as an animation's files
// are numbered.
std::string zeroPadded(long long number, std::size_t width);

// A count with a comma between each group of three digits ("1,204"), for the sentences of messages.
std::string groupedCount(long long count);

// The same forms as texts, for captions and messages.
template <class T>
std::string bareNumber(T value) {
    char text[kMaxNumberChars];
    return {text, BareNumber(text, value)};
}

template <class T>
std::string signedNumber(T value) {
    char text[kMaxNumberChars];
    return {text, SignedNumber(text, value)};
}

template <class T>
std::string printedNumber(T value) {
    char text[kMaxNumberChars];
    return {text, PrintedNumber(text, value)};
}

}  // namespace marlquin
