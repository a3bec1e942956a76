#pragma once
// Reading a text file line by line through one large buffer: a carriage return, a line feed or
// the pair of them ends a line, and the lines are handed out as views into the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marlquin {

// What tells one state of a file from another: which file it is, its size and its last change.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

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
    // Reads the bytes [first, last) of the file that `file` has open, through a buffer of its
    // own of blockSize bytes (more for a longer line); several parts can be read at once.
    void openPart(const LineReader& file, uint64_t first, uint64_t last, std::size_t blockSize);
    void close();
    // Goes on reading the open file from the byte offset on, which should begin a line.
    void seek(uint64_t offset);
    // The next line, without its line end; false at the end of the file. The view stays valid
    // until the next call. Fails with "<path>: cannot read: <reason>".
    bool next(std::string_view& line);
    // True when the start of the file shows that it is not 8-bit text: a NUL byte in its first
    // 64 KiB or a UTF-16 byte-order mark.
    bool holdsBinaryData() const { return binary_; }

    // What the file was when it was opened: a regular file of this size, whose first line starts
    // at this offset (after a byte-order mark).
    bool isRegularFile() const { return regular_; }
    const FileIdentity& identity() const { return identity_; }
    // True while the open file is as it was when it was opened (written to by nobody since) and
    // its path still names it; false when either cannot be examined.
    bool unchangedSinceOpened() const;
    // True when the lines handed out came to the end of the file where its size said it was.
    bool readToItsEnd() const { return endOfFile_ && begin_ == end_ && position_ == size_; }
    uint64_t fileSize() const { return size_; }
    uint64_t firstLineOffset() const { return firstLine_; }
    // True when a part ended before its last byte because the file has become shorter.
    bool endedEarly() const { return endedEarly_; }
    // The first offset at or after `offset` (which is above firstLineOffset) where the file's
    // lines split, looking no further than window bytes past it; nothing when the window holds
    // no line end or cannot be read. The end of the file counts as such an offset.
    std::optional<uint64_t> lineStartFrom(uint64_t offset, std::size_t window) const;
    // True when a line begins at the offset (the end of the file counts as a beginning).
    bool beginsLine(uint64_t offset) const;

private:
    void start(uint64_t offset);
    void fill();
    void resize(std::size_t capacity);
    std::size_t readAt(char* into, std::size_t size, uint64_t offset);

    std::string path_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool regular_ = false;
    uint64_t size_ = 0;
    FileIdentity identity_;
    uint64_t firstLine_ = 0;
    uint64_t position_ = 0;             // file offset of the next byte to read into the buffer
    uint64_t limit_ = UINT64_MAX;       // a part reads no byte from here on
    struct FreeBuffer {
        void operator()(char* buffer) const noexcept { std::free(buffer); }
    };
    // The buffer outlives open and close, so a second pass over a file reuses it. It grows only
    // for a line longer than itself, in place where the system can (realloc), so that a huge
    // line costs little more than its own size.
    std::unique_ptr<char[], FreeBuffer> buffer_;
    std::size_t capacity_ = 0;
    std::size_t blockSize_ = kBlockSize;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // end of the bytes read
    std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
    bool endOfFile_ = false;
    bool endedEarly_ = false;
    bool afterCarriageReturn_ = false;  // the last line ended at a CR that was the last byte read
    bool binary_ = false;
};

}  // namespace marlquin
