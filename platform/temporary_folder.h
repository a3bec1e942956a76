#pragma once
// A private folder under the system's temporary folder, removed with its content at the end, or
// when the program is interrupted (platform/interrupts.h).
#include <string>

namespace marlquin::platform {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }  // empty when none could be made
    int error() const { return error_; }                // errno of the failure

private:
    std::string path_;
    int error_ = 0;
};

}  // namespace marlquin::platform
