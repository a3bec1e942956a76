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

// Local files whose old files, once replaced, are handed to the removal as a folder that it
// cannot remove, as if the system refused.
class StuckOldFiles final : public platform::FileSystem {
public:
    explicit StuckOldFiles(std::string stuck) : stuck_(std::move(stuck)) {}
    std::unique_ptr<platform::OutputTarget> create(const std::string& path, std::error_code& error) override {
        auto target = platform::localFileSystem().create(path, error);
        return target ? std::make_unique<Target>(std::move(target), stuck_) : nullptr;
    }

private:
    class Target final : public platform::OutputTarget {
    public:
        Target(std::unique_ptr<platform::OutputTarget> file, const std::string& stuck) : file_(std::move(file)), stuck_(stuck) {}
        std::error_code write(const char* data, std::size_t size) override { return file_->write(data, size); }
        std::error_code finish() override { return file_->finish(); }
        std::error_code checkName() const override { return file_->checkName(); }
        std::error_code close() override { return file_->close(); }
        std::string name() const override { return file_->name(); }
        std::error_code keepOld() override { return file_->keepOld(); }
        void restoreOld() override { file_->restoreOld(); }
        void dropOld(platform::OldFileRemoval* removal) override {
            file_->dropOld(removal);
            if (removal != nullptr) removal->remove(stuck_, name());
        }

    private:
        std::unique_ptr<platform::OutputTarget> file_;
        const std::string& stuck_;
    };
    std::string stuck_;
};

// Converting over old files removes them while the run goes on; one that cannot be removed is
// named in a warning, and the conversion still succeeds.
TEST_F(KeptAsideByTheRuns, OldFilesAreRemovedAndOneThatCannotBeIsNamed) {
    const std::string source = folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(::testing::StartsWith(".marlquin-")));
    }
    EXPECT_EQ(entries, 3u) << "the source and the two files written";

    const std::string stuck = folder.file(".marlquin-stuck.old");
    std::filesystem::create_directory(stuck);
    StuckOldFiles files(stuck);
    Job stuckJob{store, run, ui, files};
    run.CurrentAction = kConvertAction;
    const std::vector<std::string> sources = {source};
    ASSERT_EQ(Execute_Procedure(stuckJob, sources), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    EXPECT_THAT(ui.texts(), ::testing::Contains(HasSubstr("The old figure.inc, kept aside as " + stuck + ", could not be removed: ")));
    EXPECT_TRUE(folder.exists("figure.inc") && folder.exists("figure.pov"));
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
