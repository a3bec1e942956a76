#pragma once
// A text file written line by line through a large buffer. A line is its items joined with
// nothing between them and ended with CR LF. Numbers are formatted straight into the buffer:
//
//   out.line("#declare MarlquinmaxX = ", Signed{maxX}, ";");
//
// Any failure to create, write or close the file is a ConversionError naming the file and the
// reason the system gives.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "pov/numbers.h"

namespace marlquin {

struct Job;

namespace platform {
class OutputTarget;
}

// Number items of a line, in the form each is named after.
template <class T>
struct Bare {
    T value;
};
template <class T>
struct Signed {
    T value;
};
template <class T>
struct Printed {
    T value;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class T>
Bare(T) -> Bare<T>;
template <class T>
Signed(T) -> Signed<T>;
template <class T>
Printed(T) -> Printed<T>;

class OutputFile {
public:
    OutputFile(Job& job, std::string path);  // creates the file, or empties it
    ~OutputFile();                           // closes without a word if close() was not reached
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    template <class... Items>
    void line(const Items&... items) {
        append(items...);
        endLine();
    }
    template <class... Items>
    void append(const Items&... items) {
        (put(items), ...);
    }

    void put(std::string_view text) {
        if (text.size() <= static_cast<std::size_t>(limit_ - end_)) {
            end_ = std::copy(text.begin(), text.end(), end_);
            return;
        }
        putLong(text);
    }
    void put(char c) {
        makeRoom(1);
        *end_++ = c;
    }
    template <class T>
    void put(Bare<T> number) {
        end_ = BareNumber(numberRoom(number.value), number.value);
    }
    template <class T>
    void put(Signed<T> number) {
        end_ = SignedNumber(numberRoom(number.value), number.value);
    }
    template <class T>
    void put(Printed<T> number) {
        end_ = PrintedNumber(numberRoom(number.value), number.value);
    }

    void endLine() {
        makeRoom(2);
        *end_++ = '\r';
        *end_++ = '\n';
    }

    // Writes what is left and closes the file.
    void close();

    const std::string& path() const { return path_; }

private:
    void makeRoom(std::size_t size) {
        if (static_cast<std::size_t>(limit_ - end_) < size) flush();
    }
    template <class T>
    char* numberRoom(T value) {
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(value)) failTooLarge();
        makeRoom(kMaxNumberChars);
        return end_;
    }
    void putLong(std::string_view text);
    void flush();
    void writeOut(const char* data, std::size_t size);
    [[noreturn]] void failTooLarge() const;

    std::string path_;
    std::unique_ptr<platform::OutputTarget> target_;
    std::unique_ptr<char[]> buffer_;
    char* end_;
    char* limit_;
};

}  // namespace marlquin
