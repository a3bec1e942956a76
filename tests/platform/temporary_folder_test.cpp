// Temporary folders: named for their owner and gone with it, and only those of ended owners removed
// at the next start.
#include "platform/temporary_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace marlquin::platform {
namespace {

namespace fs = std::filesystem;
using marlquin::testing::TempFolder;

// The temporary folder is the test's own while it lives.
class TemporaryFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        const char* old = std::getenv("TMPDIR");
        if (old) oldTemp_ = old;
        // Keeps an unset variable apart from an empty one, so that TearDown can restore either
        // state.
        hadTemp_ = old != nullptr;
        ::setenv("TMPDIR", root.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadTemp_) ::setenv("TMPDIR", oldTemp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    // The id of a process that has ended.
    static pid_t endedProcess() {
        // The child leaves through _exit, which skips the exit handlers and buffers copied from
        // the test. Waiting for it matters too: until it is reaped, its id still counts as an
        // existing process.
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }

    std::string folder(const std::string& name) {
        fs::create_directory(root.file(name));
        return root.file(name);
    }

    // Built before SetUp changes TMPDIR and destroyed after TearDown has restored it.
    TempFolder root;

private:
    std::string oldTemp_;
    bool hadTemp_ = false;
};

TEST_F(TemporaryFolders, AreNamedForTheirOwnerAndGoWithIt) {
    std::string path;
    {
        TemporaryFolder scratch("marlquin-preview");
        path = scratch.path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(root.path()));
        EXPECT_TRUE(fs::path(path).filename().string().starts_with("marlquin-preview-" + std::to_string(::getpid()) + "-"));
        // Called while the object lives, to show that a running owner protects its folder from the
        // cleanup.
        TemporaryFolder::removeLeftBehind("marlquin-preview");
        EXPECT_TRUE(fs::is_directory(path)) << "its owner lives";
    }
    EXPECT_FALSE(fs::exists(path));
}

// Only what a process that no longer runs left behind, and that nobody holds, is removed.
TEST_F(TemporaryFolders, OnlyThoseOfEndedOwnersAreRemovedAtTheNextStart) {
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string leftBehind = folder("marlquin-preview-" + ended + "-a1B2c3");
    // A folder inside makes sure that removal also works on one that is not empty.
    fs::create_directory(leftBehind + "/deep");
    const std::string held = folder("marlquin-preview-" + ended + "-d4E5f6");
    // The lock belongs to this open descriptor, so an attempt through another descriptor conflicts
    // with it even within the same process. It has to stay open until the checks are done.
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::string kept[] = {
        folder("marlquin-preview-" + running + "-g7H8i9"),  // its owner runs
        held,                                               // an owner in another process space holds it
        folder("marlquin-render-" + ended + "-j1K2l3"),     // another prefix
        folder("marlquin-preview-" + ended),                // not a name of ours
        folder("marlquin-preview-x" + ended + "-m4N5o6"),
        folder("marlquin-test-" + ended + "-p7Q8r9"),
    };
    TemporaryFolder::removeLeftBehind("marlquin-preview");
    EXPECT_FALSE(fs::exists(leftBehind));
    for (const std::string& path : kept) EXPECT_TRUE(fs::is_directory(path)) << path;
    ::close(lock);
}

}  // namespace
}  // namespace marlquin::platform
