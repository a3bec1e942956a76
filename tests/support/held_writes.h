#pragma once
// A program under test held at its first write into a partial file of a folder, until the test
// lets it go on: the environment to start it with (held_writes.cpp does the holding).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {

class HeldWrites {
public:
    // The partial files held are those in folder.
    explicit HeldWrites(std::string folder) : folder_(std::move(folder)) {}

    // The entries ("NAME=value") to add to the program's environment.
    std::vector<std::string> environment() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {"LD_PRELOAD=" MARLQUIN_HELD_WRITES_LIBRARY, "MARLQUIN_HELD_WRITES=" + folder_,
                "MARLQUIN_HOLD_MARKS=" + marks_.path(),
                // the library comes before the sanitizer's run time
                std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : "")};
    }
    // The process held, once it is; 0 when none is within the limit.
    pid_t awaitHeld(std::chrono::milliseconds limit) const { return awaitPidFile(marks_.file("held"), limit); }
    void letGo() const { std::ofstream(marks_.file("go")).flush(); }

private:
    std::string folder_;
    TempFolder marks_;
};

}  // namespace marlquin::testing
