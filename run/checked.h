#pragma once
// The program's 16- and 32-bit widths are real: a value that does not fit is an overflow error,
// never a wrap.
#include <cstdint>
#include <limits>
#include <string>

#include "run/error.h"

namespace marlquin {

[[noreturn]] inline void failOverflow(const char* what) {
    fail(std::string("Overflow: ") + what + " is too large");
}

template <class T>
T checkedNarrow(long long value, const char* what) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) failOverflow(what);
    return static_cast<T>(value);
}

inline int16_t to16(long long value, const char* what) { return checkedNarrow<int16_t>(value, what); }
inline int32_t to32(long long value, const char* what) { return checkedNarrow<int32_t>(value, what); }

template <class T>
T checkedAdd(T a, T b, const char* what) {
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) failOverflow(what);
    return sum;
}

template <class T>
void raise(T& counter, const char* what) { counter = checkedAdd<T>(counter, T{1}, what); }

}  // namespace marlquin
