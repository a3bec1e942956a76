#pragma once
// What the fuzz targets share: a user interface that answers every question and counts what it
// was shown, an in-memory file system for the writers, and a way to hand bytes to the reader.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mesh/job.h"

namespace marlquin::fuzzing {

class CountingUI final : public SilentUserInterface {
public:
    int messages = 0;
    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        ++messages;
        return SilentUserInterface::message(text, buttons, icon, title);
    }
};

// Accepts everything written and keeps only its size.
class MemoryFileSystem final : public platform::FileSystem {
public:
    std::size_t bytesWritten = 0;
    std::unique_ptr<platform::OutputTarget> create(const std::string&, std::error_code& error) override {
        error.clear();
        return std::make_unique<Sink>(bytesWritten);
    }

private:
    class Sink final : public platform::OutputTarget {
    public:
        explicit Sink(std::size_t& total) : total_(total) {}
        std::error_code write(const char*, std::size_t size) override {
            total_ += size;
            return {};
        }
        std::error_code close() override { return {}; }

    private:
        std::size_t& total_;
    };
};

// The bytes as a file the reader can open by path, without touching the disk.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, std::size_t size) {
        fd_ = ::memfd_create("fuzz.obj", 0);
        if (fd_ < 0 || ::write(fd_, data, size) != static_cast<ssize_t>(size)) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The reader raises a bounded number of boxes whatever the file holds: one of the three governed
// warnings, ten missing-normal boxes and their summary, the not-text warning, and ten warnings of
// element lines read other than written and their summary.
inline constexpr int kMostReaderMessages = 24;

}  // namespace marlquin::fuzzing
