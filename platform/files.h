#pragma once
// The file-system facilities the core needs: what a path names, and files to write. Writers go
// through FileSystem so that tests can hand them memory sinks or sinks that fail on purpose.
#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace marlquin::platform {

// Device stands for whatever is neither a regular file nor a folder: a terminal, a pipe, a socket.
// Reading one may never end, so a path read on the word of a file is read only when it is a File.
enum class PathKind { Missing, File, Folder, Device };

// Never fails: anything that cannot be examined is Missing.
PathKind pathKind(const std::string& path);

// A file being written. Only close() makes it the file of its name: a target dropped before its
// close (a write failed, the writer stopped) leaves whatever was there before unchanged.
class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    virtual std::error_code write(const char* data, std::size_t size) = 0;
    virtual std::error_code close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Starts the file that replaces any file of that name when it is closed.
    virtual std::unique_ptr<OutputTarget> create(const std::string& path, std::error_code& error) = 0;
};

FileSystem& localFileSystem();

}  // namespace marlquin::platform
