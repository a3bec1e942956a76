#pragma once
// Small OBJ texts written to a temporary folder, read through the real reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "run/error.h"
#include "mesh/reader.h"
#include "tests/support/recording_ui.h"

namespace marlquin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marlquin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

    std::string write(std::string_view name, std::string_view bytes) const {
        std::string path = file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    std::string path_;
};

// A job whose store is reset before each read, as the driver does.
struct ObjReaderTest : ::testing::Test, JobFixture {
    TempFolder folder;
    std::string path;

    void readFile(const std::string& file) {
        path = file;
        InitialiseDataStore(job);
        ReadOBJ(job, path);
    }
    void read(std::string_view text, std::string_view name = "figure.obj") { readFile(folder.write(name, text)); }

    // The description of the error the read ends in; fails the test when it ends without one.
    std::string readError(std::string_view text) {
        try {
            read(text);
        } catch (const ConversionError& error) {
            return error.description();
        }
        ADD_FAILURE() << "the read ended without an error";
        return {};
    }
};

}  // namespace marlquin::testing
