#pragma once
// Reading a text file line by line through one large buffer: a carriage return, a line feed or
// the pair of them ends a line, and the lines are handed out as views into the buffer.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace marlquin {

// The first carriage return or line feed in [first, last), or last when there is none.
const char* findLineEnd(const char* first, const char* last);

class LineReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { close(); }

    // Opens the file and reads its first block; a UTF-8 byte-order mark there is skipped. Fails
    // with "<path>: cannot open: <reason>" for a missing, unreadable or folder path.
    void open(const std::string& path);
    void close();
    // The next line, without its line end; false at the end of the file. The view stays valid
    // until the next call. Fails with "<path>: cannot read: <reason>".
    bool next(std::string_view& line);
    // True when the start of the file shows that it is not 8-bit text: a NUL byte in its first
    // 64 KiB or a UTF-16 byte-order mark.
    bool holdsBinaryData() const { return binary_; }

private:
    void fill();
    void resize(std::size_t capacity);

    std::string path_;
    int fd_ = -1;
    struct FreeBuffer {
        void operator()(char* buffer) const noexcept { std::free(buffer); }
    };
    // The buffer outlives open and close, so a second pass over a file reuses it. It grows only
    // for a line longer than itself, in place where the system can (realloc), so that a huge
    // line costs little more than its own size.
    std::unique_ptr<char[], FreeBuffer> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // end of the bytes read
    std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
    bool endOfFile_ = false;
    bool afterCarriageReturn_ = false;  // the last line ended at a CR that was the last byte read
    bool binary_ = false;
};

}  // namespace marlquin
