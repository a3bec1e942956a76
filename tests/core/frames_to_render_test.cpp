// Which frames of an animation are rendered again: a picture is out of date when it is missing or
// older than its include, the scene or the INI (a missing one of those counts as not newer), or
// than the time a job was submitted.
#include "core/farm.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;

// A file's age against the picture's time: missing, or that much later (earlier when negative).
using Age = std::optional<std::chrono::seconds>;

struct OutOfDateCase {
    const char* what;
    Age picture, include, scene, ini;
    Age since;  // none: no job's time
    bool outOfDate;
};

const OutOfDateCase kOutOfDateCases[] = {
    {"no picture", std::nullopt, -10s, -10s, -10s, std::nullopt, true},
    {"a picture newer than all", 0s, -10s, -10s, -10s, std::nullopt, false},
    {"the include newer", 0s, 10s, -10s, -10s, std::nullopt, true},
    {"the scene newer", 0s, -10s, 10s, -10s, std::nullopt, true},
    {"the INI newer", 0s, -10s, -10s, 10s, std::nullopt, true},
    {"as old as the include", 0s, 0s, -10s, -10s, std::nullopt, false},
    {"no include", 0s, std::nullopt, -10s, -10s, std::nullopt, false},
    {"nothing it is made from", 0s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    {"rendered after the job's time", 0s, -10s, -10s, -10s, -5s, false},
    {"rendered at the job's time", 0s, -10s, -10s, -10s, 0s, false},
    {"rendered before the job's time", 0s, -10s, -10s, -10s, 5s, true},
    {"newer include, rendered after the job's time", 0s, 10s, -10s, -10s, -5s, true},
};

TEST(PictureOutOfDate, GoesByWhatThePictureIsRenderedFrom) {
    const fs::file_time_type base = fs::file_time_type::clock::now() - 1h;
    for (const OutOfDateCase& c : kOutOfDateCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const Animation animation(folder.path(), "walk", {{folder.file("walk_1.obj"), 1}, {folder.file("walk_2.obj"), 2}});
        fs::create_directories(animation.framesFolder());
        const auto place = [&](const std::string& path, Age age) {
            if (!age) return;
            std::ofstream(path) << "x";
            fs::last_write_time(path, base + *age);
        };
        place(animation.picturePath(1), c.picture);
        place(animation.includePath(1), c.include);
        place(animation.scenePath(), c.scene);
        place(animation.iniPath(), c.ini);
        if (c.since) {
            EXPECT_EQ(pictureOutOfDate(animation, 1, base + *c.since), c.outOfDate);
            continue;
        }
        EXPECT_EQ(pictureOutOfDate(animation, 1), c.outOfDate);
        // Frame 2 has no picture at all.
        const std::vector<int32_t> outOfDate = c.outOfDate ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{2};
        EXPECT_EQ(framesToRender(animation, false), outOfDate);
        EXPECT_EQ(framesToRender(animation, true), (std::vector<int32_t>{1, 2}));
    }
}

}  // namespace
}  // namespace marlquin
