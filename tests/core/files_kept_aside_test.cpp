// The files a job writes are kept aside only while the scoped helper lives: once the driver or
// the animation has put them in place, the job writes straight to disk again, whatever ended the
// scope (the end of a run, a failure, a refused name).
#include "mesh/job.h"

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/animation.h"
#include "core/driver.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using ::testing::HasSubstr;

TEST(FilesKeptAside, HoldTheJobsFilesOnlyWhileTheyLive) {
    JobFixture f;
    platform::FileUnit unit;
    {
        const FilesKeptAside aside(f.job, unit);
        EXPECT_EQ(f.job.unit, &unit);
    }
    EXPECT_EQ(f.job.unit, nullptr);
    try {
        const FilesKeptAside aside(f.job, unit);
        throw std::runtime_error("a writer fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.job.unit, nullptr) << "a failure ends the scope too";
}

class KeptAsideByTheRuns : public ::testing::Test, public JobFixture {
protected:
    KeptAsideByTheRuns() {
        run.MeshType = 4;
        run.OverwriteAnswer = true;
    }
    RunOutcome runAction(std::string_view action, const std::vector<std::string>& sources) {
        run.CurrentAction = action;
        return Execute_Procedure(job, sources);
    }
    TempFolder folder;
};

// After a convert, the same job's obese-face scene is written where it belongs, not into the
// convert's unit, which is gone.
TEST_F(KeptAsideByTheRuns, TheDriverLetsGoOnceItsFilesAreInPlace) {
    const std::string source = folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 5 4\n");
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    ASSERT_EQ(job.unit, nullptr);
    EXPECT_TRUE(folder.exists("figure.inc") && folder.exists("figure.pov"));
    ASSERT_EQ(runAction(kObeseAction, {}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    EXPECT_THAT(folder.read("Obese.pov"), HasSubstr("//Face Number 1\r\n"));

    // A scene that cannot be written (a folder stands at its name) fails inside the scope.
    const std::string other = folder.write("other.obj", folder.read("figure.obj"));
    std::filesystem::create_directory(folder.file("other.pov"));
    EXPECT_EQ(runAction(kConvertAction, {other}), RunOutcome::Failed);
    EXPECT_EQ(job.unit, nullptr);
    EXPECT_FALSE(folder.exists("other.inc")) << "the include waits for its scene";
}

TEST_F(KeptAsideByTheRuns, TheAnimationLetsGoOnceItsSceneAndIniAreInPlace) {
    std::vector<std::string> paths;
    for (const std::string& name : writeMovingCube(folder, {.frames = 2})) paths.push_back(folder.file(name));
    FrameOrder order = orderFrames(paths);
    ASSERT_EQ(Animate(job, Animation(folder.path(), "walk", order.frames), {}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    ASSERT_EQ(job.unit, nullptr);
    EXPECT_TRUE(folder.exists("walk.pov") && folder.exists("walk.ini"));
    const std::string source = folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 5 4\n");
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    EXPECT_TRUE(folder.exists("figure.inc") && folder.exists("figure.pov"));
}

}  // namespace
}  // namespace marlquin::testing
