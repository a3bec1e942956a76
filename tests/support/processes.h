#pragma once
// Watching processes that a test started, or that the program under test started and named in a
// file.
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace marlquin::testing {

// Whether the process runs; one that has ended but is not reaped yet (a zombie) does not.
inline bool processRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t state = line.rfind(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

// The process id a program writes into pidFile once it runs; 0 when none comes within the limit.
inline pid_t awaitPidFile(const std::string& pidFile, std::chrono::milliseconds limit) {
    pid_t pid = 0;
    for (auto deadline = std::chrono::steady_clock::now() + limit; pid == 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream(pidFile) >> pid;
    }
    return pid;
}

// Whether the process ends within the limit.
inline bool awaitProcessEnd(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; processRuns(pid);) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace marlquin::testing
