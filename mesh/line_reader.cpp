/*
 * Serves the lines of a file, or of a byte range of it, as views into one buffer that is refilled
 * as it runs out. Opening and seeking both go through start, which empties the buffer and fills
 * it; after that, next scans the unread bytes between begin_ and end_ and calls fill when they
 * hold no line end. A part borrows the descriptor of the reader that opened the file and reads by
 * offset, so parts do not disturb each other's place. That reader must therefore stay open for as
 * long as its parts read.
 */
#include "mesh/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run/error.h"

namespace marlquin {

namespace {

constexpr std::size_t kTextCheckSize = 64 * 1024;

std::string reasonOf(int error) { return std::generic_category().message(error); }

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

bool startsWith(const char* data, std::size_t size, std::string_view prefix) {
    return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

}  // namespace

const char* findLineEnd(const char* first, const char* last) {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; last - first >= 16; first += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, lineFeed));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first line end: with
        // CR at byte 2 and LF at byte 3 the mask is 12 and the result is first + 2.
        if (int mask = _mm_movemask_epi8(ends); mask != 0) return first + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (first != last && *first != '\n' && *first != '\r') ++first;
    return first;
}

void LineReader::open(const std::string& path) {
    close();
    path_ = path;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(path + ": cannot open: " + reasonOf(errno));
    struct stat info {};
    // Opening a folder for reading can succeed, so it is turned away here. The error is kept in a
    // variable because the close below may change errno.
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
        ::close(fd);
        fail(path + ": cannot open: " + reasonOf(error));
    }
    fd_ = fd;
    ownsFd_ = true;
    regular_ = S_ISREG(info.st_mode);
    size_ = static_cast<uint64_t>(info.st_size);
    identity_ = identityOf(info);
    blockSize_ = kBlockSize;
    limit_ = UINT64_MAX;
    start(0);
    const char* data = buffer_.get();
    binary_ = std::memchr(data, '\0', std::min(end_, kTextCheckSize)) != nullptr ||
              startsWith(data, end_, "\xFF\xFE") || startsWith(data, end_, "\xFE\xFF");
    firstLine_ = startsWith(data, end_, "\xEF\xBB\xBF") ? 3 : 0;
    // Only open skips the mark; a seek to 0 would hand it out as part of the first line, so a
    // second pass has to start at firstLineOffset.
    begin_ = firstLine_;
}

// first must not lie above last: fill subtracts the position from the limit in unsigned
// arithmetic.
void LineReader::openPart(const LineReader& file, uint64_t first, uint64_t last, std::size_t blockSize) {
    close();
    path_ = file.path_;
    fd_ = file.fd_;
    regular_ = file.regular_;
    size_ = file.size_;
    identity_ = file.identity_;
    firstLine_ = file.firstLine_;
    blockSize_ = blockSize;
    limit_ = last;
    start(first);
}

void LineReader::seek(uint64_t offset) {
    // Only a descriptor of its own has a file position to move; a part reads at position_, which
    // start sets.
    if (ownsFd_ && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail(path_ + ": cannot read: " + reasonOf(errno));
    start(offset);
}

void LineReader::start(uint64_t offset) {
    if (!buffer_ || capacity_ < blockSize_) resize(blockSize_);
    position_ = offset;
    begin_ = end_ = scanned_ = 0;
    endOfFile_ = endedEarly_ = afterCarriageReturn_ = false;
    fill();
}

void LineReader::resize(std::size_t capacity) {
    // When realloc fails, buffer_ still owns the old block. When it succeeds, the old pointer is
    // no longer valid, so it is released, not freed.
    char* resized = static_cast<char*>(std::realloc(buffer_.get(), capacity));
    if (resized == nullptr) throw std::bad_alloc();
    (void)buffer_.release();
    buffer_.reset(resized);
    capacity_ = capacity;
}

void LineReader::close() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ownsFd_ = false;
}

// The file of its own is read in sequence, a part by offset.
std::size_t LineReader::readAt(char* into, std::size_t size, uint64_t offset) {
    for (;;) {
        ssize_t got = ownsFd_ ? ::read(fd_, into, size) : ::pread(fd_, into, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail(path_ + ": cannot read: " + reasonOf(errno));
    }
}

// Moves the unread bytes to the front, grows the buffer when they fill it, and reads until the
// buffer is full or the file (or the part) ends.
void LineReader::fill() {
    const std::size_t kept = end_ - begin_;
    // Nothing handed out and no room left means one line fills the buffer; with 1 MiB blocks a
    // line of 3 MiB takes it to 2 and then 4 MiB.
    if (kept == capacity_) {
        resize(2 * capacity_);
    } else if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
    }
    begin_ = 0;
    end_ = kept;
    while (end_ < capacity_) {
        // For a part [100, 350) and a buffer of 200 bytes, the first fill stops at 300 and later
        // ones ask for at most the 50 bytes left.
        const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(capacity_ - end_, limit_ - position_));
        if (wanted == 0) {
            endOfFile_ = true;
            return;
        }
        std::size_t got = readAt(buffer_.get() + end_, wanted, position_);
        if (got == 0) {
            endOfFile_ = true;
            endedEarly_ = limit_ != UINT64_MAX;
            return;
        }
        end_ += got;
        position_ += got;
    }
}

bool LineReader::unchangedSinceOpened() const {
    struct stat open {}, named {};
    // The descriptor shows writes to the open file; the path shows whether another file has since
    // taken its name.
    return ::fstat(fd_, &open) == 0 && identityOf(open) == identity_ && ::stat(path_.c_str(), &named) == 0 &&
           identityOf(named) == identity_;
}

bool LineReader::beginsLine(uint64_t offset) const {
    if (offset <= firstLine_) return offset == firstLine_;
    char around[2];
    ssize_t got = ::pread(fd_, around, 2, static_cast<off_t>(offset - 1));
    if (got == 1) return true;  // the end of the file
    // In "a\r\nb" offset 2 is no beginning, since the LF there belongs to the CR before it, but
    // offset 3 is.
    return got == 2 && (around[0] == '\n' || (around[0] == '\r' && around[1] != '\n'));
}

std::optional<uint64_t> LineReader::lineStartFrom(uint64_t offset, std::size_t window) const {
    // Looking from the byte before the offset on finds a line end that the offset follows.
    std::unique_ptr<char[]> bytes(new char[window + 1]);
    ssize_t got = ::pread(fd_, bytes.get(), window + 1, static_cast<off_t>(offset - 1));
    if (got <= 0) return std::nullopt;
    const char* first = bytes.get();
    const char* last = first + got;
    for (const char* p = findLineEnd(first, last); p != last; p = findLineEnd(p + 1, last)) {
        const char* next = p + 1;
        if (*p == '\r' && next != last && *next == '\n') ++next;
        if (next == last && *p == '\r' && static_cast<std::size_t>(got) == window + 1) return std::nullopt;  // LF may follow
        uint64_t lineStart = offset - 1 + static_cast<uint64_t>(next - first);
        if (lineStart >= offset) return lineStart;
    }
    if (static_cast<std::size_t>(got) < window + 1) return offset - 1 + static_cast<uint64_t>(got);  // the end of the file
    return std::nullopt;
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        char* data = buffer_.get();
        // Without this, a CR LF pair split between two fills would give an extra empty line. While
        // no byte is there to look at, the mark stays set.
        if (afterCarriageReturn_ && begin_ < end_) {
            if (data[begin_] == '\n') ++begin_;
            afterCarriageReturn_ = false;
        }
        const char* first = data + begin_;
        const char* last = data + end_;
        // Bytes searched before the last fill are passed over, so a long line is not scanned again
        // from its start each time the buffer grows.
        const char* lineEnd = findLineEnd(first + scanned_, last);
        if (lineEnd != last) {
            line = {first, static_cast<std::size_t>(lineEnd - first)};
            begin_ = static_cast<std::size_t>(lineEnd - data) + 1;
            scanned_ = 0;
            if (*lineEnd == '\r') {
                // Whether an LF follows is left to the next call, because filling now would
                // overwrite the line about to be returned.
                if (begin_ == end_) afterCarriageReturn_ = true;
                else if (data[begin_] == '\n') ++begin_;
            }
            return true;
        }
        scanned_ = end_ - begin_;
        if (endOfFile_) {
            // A last line without a line end is still handed out, but "a\n" gives just "a", with
            // no empty line after it.
            if (begin_ == end_) return false;
            line = {first, end_ - begin_};
            begin_ = end_;
            scanned_ = 0;
            return true;
        }
        fill();
    }
}

}  // namespace marlquin
