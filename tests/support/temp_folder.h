#pragma once
// A fresh folder for one test, removed afterwards, with small helpers to write and read files.
// It is named for the test's process and locked by it, as the programs' scratch folders are; the
// first one a test process makes removes those whose processes were killed before they could.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/temporary_folder.h"

namespace marlquin::testing {

class TempFolder {
public:
    static constexpr const char* kPrefix = "marlquin-test";

    TempFolder() : folder_(firstRemovingLeftBehind()), path_(folder_.path()) {}
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << content;
        return file(name);
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static const char* firstRemovingLeftBehind() {
        static const bool removed = (platform::TemporaryFolder::removeLeftBehind(kPrefix), true);
        (void)removed;
        return kPrefix;
    }

    platform::TemporaryFolder folder_;  // removed after the permissions are put right
    std::filesystem::path path_;
};

}  // namespace marlquin::testing
