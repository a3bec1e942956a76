/*
 * Makes one uniquely named folder per object, registers it for removal on an interrupt, and holds
 * an exclusive lock on it until the destructor has emptied and removed it. removeLeftBehind reads
 * the process id back out of such names and tries the same lock.
 */
#include "platform/temporary_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/interrupts.h"

namespace marlquin::platform {

namespace fs = std::filesystem;

namespace {

fs::path temporaryRoot() {
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temporary;
}

// The owner's process id in a name made by TemporaryFolder ("PREFIX-PID-XXXXXX"), or 0.
pid_t ownerOf(std::string_view name, std::string_view prefix) {
    constexpr std::size_t kRandomPart = 7;  // "-XXXXXX"
    // At least one digit must stand between the prefix and the random part. For prefix "ab",
    // "ab-12-XXXXXX" has 12 characters, more than 2 + 1 + 7, and the digits are the 2 characters
    // from position 3.
    if (!name.starts_with(prefix) || name.size() <= prefix.size() + 1 + kRandomPart || name[prefix.size()] != '-')
        return 0;
    const std::string_view digits = name.substr(prefix.size() + 1, name.size() - prefix.size() - 1 - kRandomPart);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The number must use up all its characters, so prefix "ab" does not claim "ab-cd-12-XXXXXX".
    if (error != std::errc() || end != digits.data() + digits.size() || name[name.size() - kRandomPart] != '-') return 0;
    return pid;
}

// Signal 0 only tests for the process; EPERM means it exists but belongs to another user.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = (temporaryRoot() / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::lock_guard lock(cleanupLock());
    if (!::mkdtemp(pattern.data())) {
        error_ = errno;
        return;
    }
    path_ = pattern;
    registerScratchFolder(path_);
    // Closed on exec, so a program started from here does not keep the lock alive.
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (path_.empty()) return;
    fs::remove_all(path_, ignored);
    forgetScratchFolder(path_);
    if (lock_ >= 0) ::close(lock_);
}

void TemporaryFolder::removeLeftBehind(const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator at(temporaryRoot(), error), end; !error && at != end; at.increment(error)) {
        const fs::directory_entry& entry = *at;
        const pid_t owner = ownerOf(entry.path().filename().native(), prefix);
        // from_chars accepts a minus sign, and kill takes 0 and negative ids for process groups,
        // so neither may reach processRuns.
        if (owner <= 0 || processRuns(owner)) continue;
        const int lock = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) continue;
        struct stat info {};
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &info) == 0 && info.st_uid == ::geteuid()) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
        ::close(lock);
    }
}

}  // namespace marlquin::platform
