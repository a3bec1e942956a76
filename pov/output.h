#pragma once
// A text file written line by line through a large buffer, and chunks of lines made apart in
// memory (on other threads) to be written into it. A line is its items joined with nothing
// between them and ended with CR LF. Numbers are formatted straight into the buffer:
//
//   out.line("#declare MarlquinmaxX = ", Signed{maxX}, ";");
//
// Any failure to create, write or close the file is a ConversionError naming the file and the
// reason the system gives.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "numbers/to_text.h"

namespace marlquin {

struct Job;
struct RunState;

namespace platform {
class FileUnit;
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

// A number that cannot be written (infinite, or not a number) is an overflow error naming the file.
[[noreturn]] void failNumberTooLarge(const std::string& path);
template <class T>
void requireWritable(T value, const std::string& path) {
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) failNumberTooLarge(path);
}

// The items of a line written straight into memory, where the caller has made room: the length
// of each text and kMaxNumberChars for each number. Each returns the end of what it wrote; path
// names the file in an error.
inline char* putItem(char* at, char c, const std::string&) {
    *at = c;
    return at + 1;
}
inline char* putItem(char* at, std::string_view text, const std::string&) {
    return std::copy(text.begin(), text.end(), at);
}
template <class T>
char* putItem(char* at, Bare<T> number, const std::string& path) {
    requireWritable(number.value, path);
    return BareNumber(at, number.value);
}
template <class T>
char* putItem(char* at, Signed<T> number, const std::string& path) {
    requireWritable(number.value, path);
    return SignedNumber(at, number.value);
}
template <class T>
char* putItem(char* at, Printed<T> number, const std::string& path) {
    requireWritable(number.value, path);
    return PrintedNumber(at, number.value);
}
template <class... Items>
char* putItems(char* at, const std::string& path, const Items&... items) {
    ((at = putItem(at, items, path)), ...);
    return at;
}

// Lines built in memory: their items are put at the end of a buffer, and when the buffer has no
// room left a derived class makes some (the output file writes the buffer out, a chunk of text
// grows), so that putting an item costs no call of a virtual function.
class LineBuffer {
public:
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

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
        putNumber(number);
    }
    template <class T>
    void put(Signed<T> number) {
        putNumber(number);
    }
    template <class T>
    void put(Printed<T> number) {
        putNumber(number);
    }

    void endLine() {
        makeRoom(2);
        *end_++ = '\r';
        *end_++ = '\n';
    }

    // Room for size characters (at most kRoomLimit) after what is buffered, to be filled and
    // handed back with used(end of what was written).
    static constexpr std::size_t kRoomLimit = std::size_t{1} << 20;
    char* room(std::size_t size) {
        makeRoom(size);
        return end_;
    }
    void used(char* end) { end_ = end; }

    // The file the lines are for, named in errors.
    const std::string& path() const { return path_; }

protected:
    explicit LineBuffer(const std::string& path) : path_(path) {}
    ~LineBuffer() = default;

    void makeRoom(std::size_t size) {
        if (static_cast<std::size_t>(limit_ - end_) < size) makeMoreRoom(size);
    }
    virtual void makeMoreRoom(std::size_t size) = 0;  // then at least size characters fit
    virtual void putLong(std::string_view text) = 0;  // text does not fit in the room left

    char* end_ = nullptr;
    char* limit_ = nullptr;

private:
    template <class Number>
    void putNumber(Number number) {
        makeRoom(kMaxNumberChars);
        end_ = putItem(end_, number, path_);
    }

    const std::string& path_;
};

class OutputFile final : public LineBuffer {
public:
    // Creates the file, or empties it. A failure to create, write or close it is reported under
    // the writer's procedure (such as "in WriteuvPOVHeader"), whatever routine it called last.
    OutputFile(Job& job, std::string path, std::string_view procedure);
    ~OutputFile();                           // drops the file if close() was not reached

    // Writes the text after what is buffered, straight from where it is when it is large.
    void putBlock(std::string_view text);
    // Writes the texts after what is buffered, straight from where they are, in one piece.
    void putBlocks(std::span<const std::string_view> texts);

    // Writes what is left and closes the file: it takes its name now, or with the job's file unit.
    void close();

private:
    void makeMoreRoom(std::size_t) override { flush(); }
    void putLong(std::string_view text) override;
    void flush();
    void writeOut(const char* data, std::size_t size);
    [[noreturn]] void failToWrite(std::error_code error);

    std::string ownPath_;
    RunState& run_;
    std::string_view procedure_;
    std::unique_ptr<platform::OutputTarget> target_;
    platform::FileUnit* unit_;
    std::unique_ptr<char[]> buffer_;
};

// Lines kept in memory, as much as they take; cleared, it keeps its memory for the next lines.
class TextChunk final : public LineBuffer {
public:
    explicit TextChunk(const std::string& path) : LineBuffer(path) {}

    std::string_view text() const { return {buffer_.get(), static_cast<std::size_t>(end_ - buffer_.get())}; }
    void clear() { end_ = buffer_.get(); }

private:
    void makeMoreRoom(std::size_t size) override;
    void putLong(std::string_view text) override;

    std::unique_ptr<char[]> buffer_;
};

}  // namespace marlquin
