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

#include "mesh/error.h"

namespace marlquin {

namespace {

constexpr std::size_t kTextCheckSize = 64 * 1024;

std::string reasonOf(int error) { return std::generic_category().message(error); }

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
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
        ::close(fd);
        fail(path + ": cannot open: " + reasonOf(error));
    }
    fd_ = fd;
    if (!buffer_) resize(kBlockSize);
    begin_ = end_ = scanned_ = 0;
    endOfFile_ = afterCarriageReturn_ = false;
    fill();
    const char* data = buffer_.get();
    binary_ = std::memchr(data, '\0', std::min(end_, kTextCheckSize)) != nullptr ||
              startsWith(data, end_, "\xFF\xFE") || startsWith(data, end_, "\xFE\xFF");
    if (startsWith(data, end_, "\xEF\xBB\xBF")) begin_ = 3;
}

void LineReader::resize(std::size_t capacity) {
    char* resized = static_cast<char*>(std::realloc(buffer_.get(), capacity));
    if (resized == nullptr) throw std::bad_alloc();
    (void)buffer_.release();
    buffer_.reset(resized);
    capacity_ = capacity;
}

void LineReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Moves the unread bytes to the front, grows the buffer when they fill it, and reads until the
// buffer is full or the file ends.
void LineReader::fill() {
    const std::size_t kept = end_ - begin_;
    if (kept == capacity_) {
        resize(2 * capacity_);
    } else if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
    }
    begin_ = 0;
    end_ = kept;
    while (end_ < capacity_) {
        ssize_t got = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(path_ + ": cannot read: " + reasonOf(errno));
        }
        if (got == 0) {
            endOfFile_ = true;
            return;
        }
        end_ += static_cast<std::size_t>(got);
    }
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        char* data = buffer_.get();
        if (afterCarriageReturn_ && begin_ < end_) {
            if (data[begin_] == '\n') ++begin_;
            afterCarriageReturn_ = false;
        }
        const char* first = data + begin_;
        const char* last = data + end_;
        const char* lineEnd = findLineEnd(first + scanned_, last);
        if (lineEnd != last) {
            line = {first, static_cast<std::size_t>(lineEnd - first)};
            begin_ = static_cast<std::size_t>(lineEnd - data) + 1;
            scanned_ = 0;
            if (*lineEnd == '\r') {
                if (begin_ == end_) afterCarriageReturn_ = true;
                else if (data[begin_] == '\n') ++begin_;
            }
            return true;
        }
        scanned_ = end_ - begin_;
        if (endOfFile_) {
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
