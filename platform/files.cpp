#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace marlquin::platform {

PathKind pathKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Device;
}

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Writes to a file of its own beside the target and renames it over the target when closed, so
// that a file is never seen half-written. Devices, pipes and the like are written directly.
class LocalFile final : public OutputTarget {
public:
    LocalFile(int fd, std::string partPath, std::string path)
        : fd_(fd), partPath_(std::move(partPath)), path_(std::move(path)) {}
    ~LocalFile() override {
        if (fd_ < 0) return;
        ::close(fd_);
        if (!partPath_.empty()) ::unlink(partPath_.c_str());
    }
    std::error_code write(const char* data, std::size_t size) override {
        while (size > 0) {
            ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return {};
    }
    std::error_code close() override {
        int fd = fd_;
        fd_ = -1;
        std::error_code error = ::close(fd) == 0 ? std::error_code{} : lastError();
        if (partPath_.empty()) return error;
        if (!error && ::rename(partPath_.c_str(), path_.c_str()) != 0) error = lastError();
        if (error) ::unlink(partPath_.c_str());
        return error;
    }

private:
    int fd_;
    std::string partPath_;  // empty when writing the target directly
    std::string path_;
};

bool isSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// A name beside the target that no other writer of this or another process uses.
std::string partPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

class LocalFileSystem final : public FileSystem {
public:
    std::unique_ptr<OutputTarget> create(const std::string& path, std::error_code& error) override {
        const bool direct = isSpecialFile(path);
        std::string partPath = direct ? std::string() : partPathFor(path);
        const int flags = direct ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
        int fd = ::open(direct ? path.c_str() : partPath.c_str(), flags, 0666);
        if (fd < 0) {
            error = lastError();
            return nullptr;
        }
        error.clear();
        return std::make_unique<LocalFile>(fd, std::move(partPath), path);
    }
};

}  // namespace

FileSystem& localFileSystem() {
    static LocalFileSystem files;
    return files;
}

}  // namespace marlquin::platform
