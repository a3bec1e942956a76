#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace marlquin::platform {

PathKind pathKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

class LocalFile final : public OutputTarget {
public:
    explicit LocalFile(int fd) : fd_(fd) {}
    ~LocalFile() override {
        if (fd_ >= 0) ::close(fd_);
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
        return ::close(fd) == 0 ? std::error_code{} : lastError();
    }

private:
    int fd_;
};

class LocalFileSystem final : public FileSystem {
public:
    std::unique_ptr<OutputTarget> create(const std::string& path, std::error_code& error) override {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = lastError();
            return nullptr;
        }
        error.clear();
        return std::make_unique<LocalFile>(fd);
    }
};

}  // namespace

FileSystem& localFileSystem() {
    static LocalFileSystem files;
    return files;
}

}  // namespace marlquin::platform
