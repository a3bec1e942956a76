#include "platform/temporary_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/interrupts.h"

namespace marlquin::platform {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) temporary = "/tmp";
    std::string pattern = (temporary / (prefix + "-XXXXXX")).string();
    std::lock_guard lock(cleanupLock());
    if (::mkdtemp(pattern.data())) {
        path_ = pattern;
        registerScratchFolder(path_);
    } else {
        error_ = errno;
    }
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (path_.empty()) return;
    fs::remove_all(path_, ignored);
    forgetScratchFolder(path_);
}

}  // namespace marlquin::platform
