// An interrupted command leaves nothing behind (no partial output, no scratch folder, no POV-Ray
// rendering on its own) and ends with the status of the signal that stopped it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/cli/cli_process.h"
#include "tests/support/held_writes.h"
#include "tests/support/processes.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A strip of triangles, long enough that its include is written in more than one piece.
void writeLargeSource(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    constexpr int kVertices = 100'000;
    for (int i = 0; i < kVertices; ++i) out << "v " << i << ".5 " << i % 977 << ".25 0.125\n";
    out << "vt 0.5 0.5\nvn 0 0 1\n";
    for (int i = 1; i + 2 <= kVertices; ++i) out << "f " << i << "/1/1 " << i + 1 << "/1/1 " << i + 2 << "/1/1\n";
}

// A signal sent to a conversion of the large source while it writes, which started with some
// signals ignored.
struct SignalWhileWriting {
    const char* name;
    int signal;
    std::vector<int> startedIgnored;
};

std::string nameOf(const ::testing::TestParamInfo<SignalWhileWriting>& param) { return param.param.name; }
void PrintTo(const SignalWhileWriting& run, std::ostream* out) { *out << run.name; }

// Starts the conversion, held at its first write into a partial file; sends the signal there,
// and lets the conversion go on once the signal has ended it (or at once, when it is to be
// ignored). Gives its end as waitpid does.
int convertSignalledWhileWriting(const TempFolder& folder, const SignalWhileWriting& run, bool endsBySignal) {
    const HeldWrites held(folder.path());
    pid_t cli = startCli(folder, {"convert", "-y", "-q", "--threads", "1", "big.obj"}, held.environment(),
                         run.startedIgnored);
    if (cli <= 0) {
        ADD_FAILURE() << "not started";
        return -1;
    }
    const bool writing = held.awaitHeld(60s) == cli;
    ::kill(cli, run.signal);
    if (endsBySignal) {
        EXPECT_TRUE(awaitProcessEnd(cli, 60s)) << "the signal did not end it";
    }
    held.letGo();
    const int status = awaitCli(cli);
    EXPECT_TRUE(writing) << "the conversion never started to write";
    return status;
}

class InterruptedConvert : public ::testing::TestWithParam<SignalWhileWriting> {};

// A signal that was ignored from the start leaves the others to do their work.
TEST_P(InterruptedConvert, RemovesItsPartialFilesAndKeepsTheEarlierOnes) {
    TempFolder folder;
    writeLargeSource(folder.file("big.obj"));
    folder.write("big.inc", "earlier include");
    folder.write("big.pov", "earlier scene");
    const int status = convertSignalledWhileWriting(folder, GetParam(), true);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ended by itself before the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"big.inc", "big.obj", "big.pov"}));
    EXPECT_EQ(folder.read("big.inc"), "earlier include");
    EXPECT_EQ(folder.read("big.pov"), "earlier scene");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedConvert,
                         ::testing::Values(SignalWhileWriting{"INT", SIGINT, {}}, SignalWhileWriting{"TERM", SIGTERM, {}},
                                           SignalWhileWriting{"TERM_underNohupInTheBackground", SIGTERM,
                                                              {SIGHUP, SIGINT}}),
                         nameOf);

// Under nohup a hang-up, and in a shell's background job an interrupt, must not stop the
// command: it writes the files an undisturbed run writes.
class SignalStartedIgnored : public ::testing::TestWithParam<SignalWhileWriting> {};

TEST_P(SignalStartedIgnored, StaysIgnoredAndTheFilesAreWritten) {
    TempFolder folder;
    writeLargeSource(folder.file("big.obj"));
    folder.write("big.inc", "earlier include");
    folder.write("big.pov", "earlier scene");
    const int status = convertSignalledWhileWriting(folder, GetParam(), false);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"big.inc", "big.obj", "big.pov"}));
    const std::string include = folder.read("big.inc"), scene = folder.read("big.pov");
    ASSERT_EQ(runCli(folder, "convert -y -q --threads 1 big.obj").status, 0);
    EXPECT_TRUE(include == folder.read("big.inc")) << "the include differs from an undisturbed run's";
    EXPECT_EQ(scene, folder.read("big.pov"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalStartedIgnored,
                         ::testing::Values(SignalWhileWriting{"HUP_underNohup", SIGHUP, {SIGHUP}},
                                           SignalWhileWriting{"INT_inTheBackground", SIGINT, {SIGINT}}),
                         nameOf);

class InterruptedRender : public ::testing::TestWithParam<int> {};

// POV-Ray stands in as a script that says where it is and waits.
TEST_P(InterruptedRender, EndsPovRayAndRemovesTheScratchFolders) {
    TempFolder folder;
    fs::create_directory(folder.file("bin"));
    fs::create_directory(folder.file("tmp"));
    folder.write("bin/povray", "#!/bin/sh\necho $$ > \"$POVRAY_PID\"\nexec sleep 60\n");
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    pid_t cli = startCli(folder, {"render", "-q", "a.obj"},
                         {"PATH=" + folder.file("bin") + ":/usr/bin:/bin", "TMPDIR=" + folder.file("tmp"),
                          "POVRAY_PID=" + folder.file("povray.pid")});
    ASSERT_GT(cli, 0);
    const pid_t povray = awaitPidFile(folder.file("povray.pid"), 30s);
    ::kill(cli, GetParam());
    const int status = awaitCli(cli);
    ASSERT_GT(povray, 0) << "POV-Ray was never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    const bool ended = awaitProcessEnd(povray);
    EXPECT_TRUE(ended) << "POV-Ray renders on";
    if (!ended) ::kill(povray, SIGKILL);
    EXPECT_TRUE(namesIn(folder.file("tmp")).empty()) << "scratch folders are left";
    EXPECT_FALSE(folder.exists("a.png"));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRender, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace marlquin::testing
