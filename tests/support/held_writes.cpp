// A stand-in for write(2), writev(2) and pwrite(2), put into a program under test with LD_PRELOAD, that holds the program
// at a known point of a run: its writes into partial files (".part", renamed into place once
// whole) in one folder. A test then acts while the run is certainly at work (it sends a signal,
// it looks at the folder) however fast this machine converts, and lets the run go on.
//   MARLQUIN_HELD_WRITES=FOLDER   the partial files held are those in FOLDER (an absolute path)
//   MARLQUIN_HOLD_MARKS=MARKS     the first write into one creates MARKS/held (holding the
//                                 process id) and waits until MARKS/go exists
//   MARLQUIN_WRITE_PAUSE_MS=N     every write into one waits N ms first: the writing lasts at
//                                 least as long as the test sets
// A program built with AddressSanitizer also needs ASAN_OPTIONS=verify_asan_link_order=0.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace {

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using WritevFunction = ssize_t (*)(int, const iovec*, int);
using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

WriteFunction realWrite() {
    static const auto function = real<WriteFunction>("write");
    return function;
}

std::string_view setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

bool isHeldFile(int fd, std::string_view folder) {
    char link[32], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(link, target, sizeof target);
    if (size <= 0 || size == sizeof target) return false;
    const std::string_view path(target, static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return path.ends_with(".part") && slash != std::string_view::npos && path.substr(0, slash) == folder;
}

void sleepFor(long milliseconds) {
    timespec time{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    while (::nanosleep(&time, &time) != 0) {}
}

void holdUntilLetGo(std::string_view marks) {
    const std::string held = std::string(marks) + "/held", go = std::string(marks) + "/go";
    const std::string pid = std::to_string(::getpid()) + "\n";
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)realWrite()(fd, pid.data(), pid.size());
        ::close(fd);
    }
    while (::access(go.c_str(), F_OK) != 0) sleepFor(1);
}

void holdIfDue(int fd) {
    const std::string_view folder = setting("MARLQUIN_HELD_WRITES");
    if (folder.empty() || !isHeldFile(fd, folder)) return;
    if (const std::string_view ms = setting("MARLQUIN_WRITE_PAUSE_MS"); !ms.empty())
        sleepFor(std::strtol(std::string(ms).c_str(), nullptr, 10));
    static std::atomic<bool> heldOnce{false};
    const std::string_view marks = setting("MARLQUIN_HOLD_MARKS");
    if (!marks.empty() && !heldOnce.exchange(true)) holdUntilLetGo(marks);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    holdIfDue(fd);
    return realWrite()(fd, data, size);
}

extern "C" ssize_t writev(int fd, const iovec* pieces, int count) {
    static const auto function = real<WritevFunction>("writev");
    holdIfDue(fd);
    return function(fd, pieces, count);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto function = real<PwriteFunction>("pwrite");
    holdIfDue(fd);
    return function(fd, data, size, offset);
}
