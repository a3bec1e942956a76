// A program started from a thread that keeps signals blocked (as every thread of ours keeps the
// interrupts blocked for the one that waits for them) starts with nothing blocked and nothing
// ignored: SIGTERM ends it at once.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/process.h"

namespace marlquin::platform {
namespace {

using namespace std::chrono_literals;

// Runs the work on a thread of its own that blocks the interrupts and SIGUSR1 and ignores
// SIGPIPE, as the programs' threads do.
template <class Work>
void onAThreadBlockingSignals(Work work) {
    std::thread thread([&] {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&blocked, signal);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        work();
    });
    thread.join();
}

// The signals of a SigIgn: line of /proc/self/status, one bit each, less signals 32 and 33: the C
// library keeps those for its threads, sigaction cannot change them, and a test run started from
// a parent that ignores them hands them down ignored (the library sets them itself when it uses them).
unsigned long long ignoredBesideTheCLibrarysOwn(const std::string& line) {
    const unsigned long long signals = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    return signals & ~((1ULL << 31) | (1ULL << 32));
}

// The program's own lines of /proc/self/status that name its signals.
TEST(StartedPrograms, StartWithNoSignalBlockedOrIgnored) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    std::string blocked, ignored;
    ProcessRun run;
    onAThreadBlockingSignals([&] {
        run = runProcess({findProgram("grep"), {"^Sig", "/proc/self/status"}, {}, 60s, [&](std::string_view line) {
                              if (line.starts_with("SigBlk:")) blocked = line;
                              if (line.starts_with("SigIgn:")) ignored = line;
                          }});
    });
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_EQ(run.startError, 0);
    EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
    EXPECT_EQ(ignoredBesideTheCLibrarysOwn(ignored), 0u) << ignored;
}

TEST(StartedPrograms, EndOnSigterm) {
    ProcessRun run;
    bool survived = false;
    onAThreadBlockingSignals([&] {
        // The shell ends itself; blocked, SIGTERM would wait and the shell say so.
        run = runProcess({findProgram("sh"), {"-c", "kill -TERM $$; echo survived"}, {}, 60s,
                          [&](std::string_view line) { survived = survived || line == "survived"; }});
    });
    ASSERT_EQ(run.startError, 0);
    EXPECT_FALSE(survived);
    ASSERT_TRUE(run.end.signalled) << run.end.text();
    EXPECT_EQ(run.end.code, SIGTERM);
}

}  // namespace
}  // namespace marlquin::platform
