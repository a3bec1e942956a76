// Started programs: found on PATH, their output and errors line by line, their folder and
// arguments, why one could not start, and the whole group ended at a time limit, at a stop, or with
// its parent.
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::platform {
namespace {

using testing::awaitPidFile;
using testing::awaitProcessEnd;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using marlquin::testing::TempFolder;

// Runs real programs, mostly small shell scripts, and compares what runProcess returns and hands
// to onLine with what the script did. A request is built by started, or by shell for a script, and
// may then be given a folder, a time limit or a stop token before it runs. Decoding a wait status
// and keeping the last lines are tested without starting anything. The group tests look for a
// marker file that a background child would write if it outlived the program, and the last test
// follows a process id instead.
ProcessRequest started(const std::string& program, std::vector<std::string> arguments = {}, const std::string& folder = {}) {
    ProcessRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.folder = folder;
    return request;
}

// The script travels as one argument, so no other shell reads it first. The limit of 20 s keeps a
// script that hangs from holding up the tests. The callback keeps the bare pointer, so lines must
// outlive the run; the views are copied into strings as they arrive.
ProcessRequest shell(const std::string& script, std::vector<std::string>* lines = nullptr) {
    ProcessRequest request = started("/bin/sh", {"-c", script});
    request.timeLimit = 20s;
    if (lines) request.onLine = [lines](std::string_view line) { lines->emplace_back(line); };
    return request;
}

TEST(FindProgram, LooksOnPathForABareNameOnly) {
    TempFolder folder;
    folder.write("tool", "#!/bin/sh\n");
    folder.write("plain", "not a program");
    std::filesystem::permissions(folder.file("tool"), std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate what getenv returned. The old value has
    // to come back before the test ends, since the environment is shared by the whole test
    // process.
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", ("/nonexistent:" + folder.path()).c_str(), 1);
    EXPECT_EQ(findProgram("tool"), folder.file("tool"));
    EXPECT_EQ(findProgram("plain"), "");  // not executable
    EXPECT_EQ(findProgram("sh"), "");      // /bin is not on this PATH
    ::setenv("PATH", oldPath.c_str(), 1);
    // A name with a slash is looked at where it says, not on PATH: it comes back unchanged when
    // the program is there and empty when it is not.
    EXPECT_EQ(findProgram("/nonexistent/povray"), "");
    EXPECT_EQ(findProgram("/bin/sh"), "/bin/sh");
    EXPECT_EQ(findProgram(""), "");
}

TEST(RunProcess, HandsOverEachLineOfOutputAndErrors) {
    std::vector<std::string> lines;
    // A line ends at LF, CR or CR LF, and empty lines are not handed over. Output and errors feed
    // the same line: "four" has no break after it, so the "five" from the error stream completes
    // it to "fourfive".
    const ProcessRun run = runProcess(shell("printf 'one\\ntwo\\r\\n\\nthree\\rfour'; echo five >&2; exit 3", &lines));
    EXPECT_EQ(run.startError, 0);
    EXPECT_FALSE(run.timedOut);
    // Checked first because code holds the exit status or the signal number, depending on
    // signalled.
    ASSERT_FALSE(run.end.signalled);
    EXPECT_EQ(run.end.code, 3);
    EXPECT_THAT(lines, ElementsAre("one", "two", "three", "fourfive"));
}

// What waitpid reports is decoded once: exit statuses, signals, and a signal that left a core dump.
TEST(ProcessEnd, DecodesTheWaitStatus) {
    // W_EXITCODE puts the exit status in the high byte and the signal in the low bits: status 1 is
    // 256, SIGKILL is 9, and SIGSEGV with WCOREFLAG is 11 + 128 = 139. The text does not mention a
    // core dump.
    const struct {
        int status;
        bool signalled;
        int code;
        bool coreDumped, succeeded;
        const char* text;
    } cases[] = {
        {W_EXITCODE(0, 0), false, 0, false, true, "ended with status 0"},
        {W_EXITCODE(1, 0), false, 1, false, false, "ended with status 1"},
        {W_EXITCODE(255, 0), false, 255, false, false, "ended with status 255"},
        {W_EXITCODE(0, SIGKILL), true, SIGKILL, false, false, "ended on signal 9 (Killed)"},
        {W_EXITCODE(0, SIGTERM), true, SIGTERM, false, false, "ended on signal 15 (Terminated)"},
        {W_EXITCODE(0, SIGXFSZ), true, SIGXFSZ, false, false, "ended on signal 25 (File size limit exceeded)"},
        {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, true, SIGSEGV, true, false, "ended on signal 11 (Segmentation fault)"},
        {W_EXITCODE(0, SIGABRT) | WCOREFLAG, true, SIGABRT, true, false, "ended on signal 6 (Aborted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ProcessEnd end = processEndOf(c.status);
        EXPECT_EQ(end.signalled, c.signalled);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.coreDumped, c.coreDumped);
        EXPECT_EQ(end.succeeded(), c.succeeded);
        EXPECT_EQ(end.text(), c.text);
    }
}

// $$ is the shell's own process id, so the program itself dies on the signal. Whether the system
// then leaves a core dump does not matter, as the text is the same either way.
TEST(RunProcess, TellsHowTheProgramEnded) {
    const std::pair<const char*, const char*> cases[] = {
        {"exit 0", "ended with status 0"},
        {"exit 42", "ended with status 42"},
        {"kill -TERM $$", "ended on signal 15 (Terminated)"},
        {"kill -SEGV $$", "ended on signal 11 (Segmentation fault)"},
    };
    for (const auto& [script, text] : cases) EXPECT_EQ(runProcess(shell(script)).end.text(), text) << script;
}

// A message quotes the last six lines a program printed, each cut to 300 characters.
TEST(LastLines, KeepsTheLastSixLinesCut) {
    LastLines said;
    EXPECT_EQ(said.saying(), " and printed nothing");
    said.add("");
    EXPECT_EQ(said.saying(), " and printed nothing");
    for (int line = 1; line <= 8; ++line) said.add("line " + std::to_string(line));
    said.add(std::string(400, 'x'));
    EXPECT_THAT(said.lines(), ElementsAre("line 4", "line 5", "line 6", "line 7", "line 8", std::string(300, 'x')));
    EXPECT_EQ(said.text(), "line 4\nline 5\nline 6\nline 7\nline 8\n" + std::string(300, 'x'));
    EXPECT_EQ(said.saying(), ":\n" + said.text());
}

TEST(RunProcess, CutsAnEndlessLineIntoPieces) {
    std::vector<std::string> lines;
    // The output has no line break at all: the first piece goes out once it reaches kLongestLine,
    // and the 5 characters left over follow when the output ends.
    runProcess(shell("head -c " + std::to_string(kLongestLine + 5) + " /dev/zero | tr '\\0' x", &lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kLongestLine);
    EXPECT_EQ(lines[1], "xxxxx");
}

TEST(RunProcess, RunsInTheFolderWithNoInputAndTheArgumentsAsTheyAre) {
    TempFolder folder;
    std::vector<std::string> lines;
    // The argument after a -c script becomes $0, which is why the script prints that. cat ends at
    // once only because its input is empty; otherwise it would wait until the time limit.
    ProcessRequest request = shell("pwd; cat; printf '%s\\n' \"$0\"", &lines);
    request.arguments.push_back("a \"b\" $HOME;");
    request.folder = folder.path();
    runProcess(request);
    EXPECT_THAT(lines, ElementsAre(std::filesystem::canonical(folder.path()).string(), "a \"b\" $HOME;"));
}

TEST(RunProcess, SaysWhyItCouldNotStart) {
    TempFolder folder;
    // ENOENT can mean the folder as well as the program: in the last case /bin/sh exists and only
    // the folder is missing.
    const std::pair<ProcessRequest, int> cases[] = {
        {started("/nonexistent/program"), ENOENT},
        {started(folder.write("not-executable", "#!/bin/sh\n")), EACCES},
        {started("/bin/sh", {"-c", "true"}, folder.file("gone")), ENOENT},
    };
    for (const auto& [request, error] : cases) {
        SCOPED_TRACE(request.program);
        EXPECT_EQ(runProcess(request).startError, error);
    }
}

// The program's own children are ended with it: the marker is never written.
TEST(RunProcess, KillsTheWholeGroupAtTheTimeLimit) {
    TempFolder folder;
    ProcessRequest request = shell("(sleep 1; echo late > marker) & sleep 30");
    request.folder = folder.path();
    request.timeLimit = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = runProcess(request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(run.timedOut);
    ASSERT_TRUE(run.end.signalled);
    EXPECT_EQ(run.end.code, SIGKILL);
    // The child would write its marker 1 s after the start. The kill comes at about 300 ms, and
    // this wait takes the check to 1.8 s or later, when a surviving child would have written it.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(folder.exists("marker"));
}

// The window's close stops a render at once, and with it whatever the program started.
TEST(RunProcess, AStopEndsTheWholeGroupAtOnce) {
    TempFolder folder;
    ProcessRequest request = shell("(sleep 1; echo late > marker) & sleep 30");
    request.folder = folder.path();
    std::stop_source stop;
    request.stop = stop.get_token();
    // runProcess blocks its caller, so the stop has to come from another thread. The 20 s limit
    // from shell still holds, which is why the run must report stopped and not timedOut.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = runProcess(request);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(run.stopped);
    EXPECT_FALSE(run.timedOut);
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(folder.exists("marker"));
}

// A program killed outright cannot end what it started, so what it started ends by itself.
TEST(RunProcess, TheProgramDiesWithItsParent) {
    TempFolder folder;
    const std::string pidFile = folder.file("child.pid");
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    // The forked copy plays the parent that gets killed. Its _exit keeps it from going on with the
    // other tests or removing the folder the real test still uses.
    if (parent == 0) {
        // exec puts sleep in the shell's place under the same process id, so the id in the file is
        // that of the process to watch.
        runProcess(shell("echo $$ > '" + pidFile + "'; exec sleep 30"));
        ::_exit(0);
    }
    // The parent may be killed only after the program is known to run. The result is asserted
    // after the kill and the wait, so that a failure leaves no parent behind.
    const pid_t child = awaitPidFile(pidFile, 20s);
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    ASSERT_GT(child, 0) << "the program never started";
    const bool ended = awaitProcessEnd(child);
    EXPECT_TRUE(ended) << "it runs on without its parent";
    if (!ended) ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace marlquin::platform
