#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <utility>

#include "platform/interrupts.h"

namespace marlquin::platform {

PathKind pathKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Device;
}

bool namesFile(const std::string& name, const std::string& path) {
    struct stat entry {}, file {};
    return ::lstat(name.c_str(), &entry) == 0 && ::stat(path.c_str(), &file) == 0 && entry.st_dev == file.st_dev &&
           entry.st_ino == file.st_ino;
}

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Reads until the buffer is full or the file ends; -1 on an error.
ssize_t readFully(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = ::read(fd, buffer + got, size - got);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return -1;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    return static_cast<ssize_t>(got);
}

// Whether two regular files hold the same bytes; false when either cannot be read.
bool sameContent(const std::string& a, const std::string& b) {
    struct stat infoA {}, infoB {};
    if (::stat(a.c_str(), &infoA) != 0 || ::lstat(b.c_str(), &infoB) != 0) return false;
    if (!S_ISREG(infoA.st_mode) || !S_ISREG(infoB.st_mode) || infoA.st_size != infoB.st_size) return false;
    const int fdA = ::open(a.c_str(), O_RDONLY | O_CLOEXEC), fdB = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fdA >= 0 && fdB >= 0;
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    while (same) {
        const ssize_t gotA = readFully(fdA, bufferA.data(), bufferA.size()), gotB = readFully(fdB, bufferB.data(), bufferB.size());
        same = gotA == gotB && gotA >= 0 && std::equal(bufferA.begin(), bufferA.begin() + std::max<ssize_t>(gotA, 0), bufferB.begin());
        if (gotA <= 0) break;
    }
    if (fdA >= 0) ::close(fdA);
    if (fdB >= 0) ::close(fdB);
    return same;
}

// What is left of the pieces once size bytes of them are written.
std::span<iovec> pastWritten(std::span<iovec> pieces, std::size_t size) {
    while (!pieces.empty() && size >= pieces.front().iov_len) {
        size -= pieces.front().iov_len;
        pieces = pieces.subspan(1);
    }
    if (size > 0) {
        pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + size;
        pieces.front().iov_len -= size;
    }
    return pieces;
}

class OutputErrors final : public std::error_category {
public:
    const char* name() const noexcept override { return "output"; }
    std::string message(int) const override { return "it is a pipe, a device or a socket, not a regular file"; }
};

// Has the system write a large file back to its disk a few pieces behind the writer, on a thread
// of its own: the file system then allocates the file's blocks while the rest is being written,
// rather than all at once when the file is renamed over an older one (ext4 writes such a file
// back before the rename, so that a crash leaves the old file or the new, never an empty one).
class Writeback {
public:
    Writeback(int fd, const std::string& replaced) : fd_(fd), replaced_(replaced) {}
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;
    ~Writeback() { stop(); }

    // The file now holds size bytes.
    void written(off_t size) {
        if (size < kFirstStart) return;
        std::unique_lock lock(mutex_);
        written_ = size;
        if (!thread_.joinable() && !failedToStart_) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                failedToStart_ = true;  // the rename then writes it back, as without
            }
        }
        if (written_ - started_ >= kPiece) due_.notify_one();
    }
    // Returns once no write-back is being started; the file may then be closed.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        due_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    static constexpr off_t kFirstStart = off_t{8} << 20;  // smaller files are not worth a thread
    static constexpr off_t kPiece = off_t{4} << 20;

    void run() {
        forgetReplaced();
        std::unique_lock lock(mutex_);
        for (;;) {
            due_.wait(lock, [&] { return stopping_ || written_ - started_ >= kPiece; });
            if (stopping_) return;
            const off_t from = started_, to = written_;
            lock.unlock();
            ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);  // only a head start
            lock.lock();
            started_ = to;
        }
    }

    // The pages of the file that this one is to replace are dropped from memory now, for its
    // removal once this one is in place to be quick. It stays whole on the disk.
    void forgetReplaced() const {
        const int fd = ::open(replaced_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }

    const int fd_;
    const std::string& replaced_;
    std::mutex mutex_;
    std::condition_variable due_;
    off_t written_ = 0;
    off_t started_ = 0;
    bool stopping_ = false;
    bool failedToStart_ = false;
    std::thread thread_;
};

// Writes to a file of its own beside the target and renames it over the target when closed, so
// that a file is never seen half-written. The file beside is removed if the program is
// interrupted meanwhile.
class LocalFile final : public OutputTarget {
public:
    LocalFile(int fd, std::string partPath, std::string path)
        : fd_(fd), partPath_(std::move(partPath)), path_(std::move(path)) {}
    ~LocalFile() override {
        writeback_.stop();
        if (fd_ >= 0) ::close(fd_);
        if (!partPath_.empty()) drop();
    }
    std::error_code write(const char* data, std::size_t size) override {
        const std::string_view text(data, size);
        return write(std::span(&text, 1));
    }
    std::error_code write(std::span<const std::string_view> texts) override {
        std::vector<iovec> pieces;
        pieces.reserve(texts.size());
        for (std::string_view text : texts)
            if (!text.empty()) pieces.push_back({const_cast<char*>(text.data()), text.size()});
        for (std::span<iovec> left(pieces); !left.empty();) {
            const ssize_t written = ::writev(fd_, left.data(), static_cast<int>(std::min<std::size_t>(left.size(), IOV_MAX)));
            if (written < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            left = pastWritten(left, static_cast<std::size_t>(written));
            size_ += written;
        }
        writeback_.written(size_);
        return {};
    }
    std::error_code finish() override {
        if (fd_ < 0) return {};
        writeback_.stop();
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code{} : lastError();
    }
    std::error_code checkName() const override { return checkOutputName(path_); }
    std::string name() const override { return path_; }
    // The file beside the target, until it is renamed or dropped.
    const std::string& partPath() const { return partPath_; }
    bool matchesPlaced() const override { return sameContent(partPath_, path_); }
    std::error_code close() override {
        std::error_code error = finish();
        std::lock_guard lock(cleanupLock());
        if (!error && ::rename(partPath_.c_str(), path_.c_str()) != 0) error = lastError();
        if (error) drop();
        else renamed_ = true;
        forgetPartialFile(partPath_);
        partPath_.clear();
        return error;
    }
    // A second name of the old file keeps it, and the name stays taken all along. Where the file
    // system has no second names, the old file itself moves aside. Either is refused for a file
    // whose name cannot be replaced (an immutable file, another user's in a shared folder).
    std::error_code keepOld() override {
        struct stat info {};
        if (::lstat(path_.c_str(), &info) != 0) return errno == ENOENT ? std::error_code{} : lastError();
        std::string aside = sidePathFor(path_, ".old");
        if (::link(path_.c_str(), aside.c_str()) == 0) {
            old_ = {std::move(aside), false};
            return {};
        }
        if (::rename(path_.c_str(), aside.c_str()) != 0) return lastError();
        old_ = {std::move(aside), true};
        return {};
    }
    void restoreOld() override {
        if (!old_.aside.empty() && (renamed_ || old_.moved)) ::rename(old_.aside.c_str(), path_.c_str());
        else if (renamed_) ::unlink(path_.c_str());
        dropOld();
    }
    void dropOld(OldFileRemoval* removal = nullptr) override {
        if (old_.aside.empty()) return;
        if (removal != nullptr) {
            std::lock_guard lock(cleanupLock());
            registerPartialFile(old_.aside);  // an interrupt before its removal still removes it
            removal->remove(std::move(old_.aside), path_);
        } else {
            ::unlink(old_.aside.c_str());
        }
        old_ = {};
    }

private:
    void drop() {
        std::lock_guard lock(cleanupLock());
        ::unlink(partPath_.c_str());
        forgetPartialFile(partPath_);
    }

    struct OldFile {
        std::string aside;   // empty: none kept
        bool moved = false;  // the old file itself, not a second name of it
    };

    int fd_;
    off_t size_ = 0;
    std::string partPath_;  // empty once renamed or dropped
    std::string path_;
    Writeback writeback_{fd_, path_};
    bool renamed_ = false;
    OldFile old_;
};

std::unique_ptr<LocalFile> createLocalFile(const std::string& path, std::error_code& error) {
    unsigned mode = 0;  // a replaced file's permissions are kept
    if ((error = checkOutputName(path, mode))) return nullptr;
    std::string partPath = sidePathFor(path, ".part");
    std::lock_guard lock(cleanupLock());
    int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    registerPartialFile(partPath);
    if (mode != 0) ::fchmod(fd, static_cast<mode_t>(mode));
    error.clear();
    return std::make_unique<LocalFile>(fd, std::move(partPath), path);
}

class LocalFileSystem final : public FileSystem {
public:
    std::unique_ptr<OutputTarget> create(const std::string& path, std::error_code& error) override {
        return createLocalFile(path, error);
    }
};

}  // namespace

std::unique_ptr<OutputTarget> createForAnotherProgram(const std::string& path, std::string& writtenAt, std::error_code& error) {
    std::unique_ptr<LocalFile> file = createLocalFile(path, error);
    if (!file || (error = file->finish())) return nullptr;
    writtenAt = file->partPath();
    return file;
}

std::string sidePathFor(const std::string& path, const char* extension) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".marlquin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension;
}

std::error_code makeSymbolicLink(const std::string& target, const std::string& at) {
    return ::symlink(target.c_str(), at.c_str()) == 0 ? std::error_code{} : lastError();
}

std::error_code notARegularFile() {
    static const OutputErrors category;
    return {1, category};
}

// A symbolic link is replaced, not followed; but one that leads to a device (/dev/null,
// /dev/stdout) or a folder stands for it, and replacing it would destroy what the user pointed at.
std::error_code checkOutputName(const std::string& path, unsigned& mode) {
    mode = 0;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::error_code{} : lastError();
    const bool link = S_ISLNK(info.st_mode);
    if (link && ::stat(path.c_str(), &info) != 0) return {};  // it leads nowhere
    if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode)) return notARegularFile();
    if (!link) mode = info.st_mode & 07777;
    return {};
}

std::error_code checkOutputFolder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return lastError();
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? std::error_code{} : lastError();
}

std::error_code FileUnit::commit() {
    std::lock_guard lock(cleanupLock());
    for (const auto& target : kept_)
        if (std::error_code error = target->checkName()) return error;
    auto restoreUpTo = [&](std::size_t end) {
        for (std::size_t i = 0; i < end; ++i) kept_[i]->restoreOld();
    };
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (std::error_code error = kept_[i]->keepOld()) {
            restoreUpTo(i);
            return error;
        }
    }
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (std::error_code error = kept_[i]->close()) {
            restoreUpTo(kept_.size());
            return error;
        }
    }
    for (auto& target : kept_) target->dropOld(removal_);
    kept_.clear();
    return {};
}

void OldFileRemoval::remove(std::string aside, std::string name) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() && !finishing_) {
        try {
            thread_ = std::thread([this] { removeEach(); });
        } catch (const std::system_error&) {
            if (std::error_code error = removeFile(aside)) failures_.push_back({std::move(aside), std::move(name), error});
            return;
        }
    }
    queue_.push_back({std::move(aside), std::move(name), {}});
    given_.notify_one();
}

std::error_code OldFileRemoval::removeFile(const std::string& aside) {
    std::error_code error;
    if (::unlink(aside.c_str()) != 0) error = lastError();
    std::lock_guard lock(cleanupLock());
    forgetPartialFile(aside);
    return error;
}

void OldFileRemoval::removeEach() {
    std::unique_lock lock(mutex_);
    for (;;) {
        given_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Failure file = std::move(queue_.front());
        queue_.erase(queue_.begin());
        lock.unlock();
        file.error = removeFile(file.aside);
        lock.lock();
        if (file.error) failures_.push_back(std::move(file));
    }
}

std::vector<OldFileRemoval::Failure> OldFileRemoval::finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    given_.notify_one();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    finishing_ = false;  // the removal serves later commits too
    return std::exchange(failures_, {});
}

void FileUnit::dropUnchanged() {
    std::erase_if(kept_, [](const std::unique_ptr<OutputTarget>& target) { return target->matchesPlaced(); });
}

std::vector<std::string> FileUnit::names() const {
    std::vector<std::string> names;
    for (const auto& target : kept_) names.push_back(target->name());
    return names;
}

FileSystem& localFileSystem() {
    static LocalFileSystem files;
    return files;
}

}  // namespace marlquin::platform
