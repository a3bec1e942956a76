#pragma once
// A private folder under the system's temporary folder, removed with its content at the end, or
// when the program is interrupted (platform/interrupts.h). Its name holds the owner's process id,
// and the owner keeps a lock on it while it lives, so that a folder left behind by a process that
// was killed outright can be told from one in use.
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

    // Removes the folders of this prefix whose owners are gone: no process of the id in the name
    // runs, and none holds the folder's lock.
    static void removeLeftBehind(const std::string& prefix);

private:
    std::string path_;
    int error_ = 0;
    int lock_ = -1;
};

}  // namespace marlquin::platform
