/*
 * Gives each test a directory of its own under the system's temporary path: the constructor
 * creates it, the helpers take names relative to it, and the destructor deletes it with everything
 * inside. Copying is disabled because a second owner would delete the same folder.
 */
#pragma once
// A fresh folder for one test, removed afterwards, with small helpers to write and read files.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace marlquin::testing {

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        // create_directories also accepts a folder that exists, so a fresh one depends on the two
        // random numbers in the name.
        path_ = std::filesystem::temp_directory_path() / ("marlquin-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken rights away from the folder, which would stop the removal, so they
        // are restored first. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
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
    std::filesystem::path path_;
};

}  // namespace marlquin::testing
