#include "platform/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

namespace marlquin::platform {

namespace {

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP};

struct Leftovers {
    std::string note;
    std::vector<std::string> noteCommand;
    std::vector<std::string> partialFiles;
    std::vector<std::string> scratchFolders;
    std::vector<pid_t> childGroups;
};

// Never destroyed, so that a signal that arrives while the program ends finds them still there.
Leftovers& leftovers() {
    static auto* all = new Leftovers;
    return *all;
}

template <class T>
void forget(std::vector<T>& list, const T& item) {
    std::lock_guard lock(cleanupLock());
    if (auto found = std::find(list.begin(), list.end(), item); found != list.end()) list.erase(found);
}

template <class T>
void remember(std::vector<T>& list, const T& item) {
    std::lock_guard lock(cleanupLock());
    list.push_back(item);
}

// The command, with its output to standard error, ended if it takes longer than ten seconds.
void runBriefly(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::dup2(2, 1);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    for (int tenths = 0; tenths < 100; ++tenths) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return;
        ::usleep(100000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Runs with the lock held, so nothing is renamed into place or started meanwhile.
void removeLeftovers() {
    Leftovers& all = leftovers();
    for (pid_t group : all.childGroups) ::kill(-group, SIGKILL);
    for (const std::string& path : all.partialFiles) ::unlink(path.c_str());
    std::error_code ignored;
    for (const std::string& folder : all.scratchFolders) std::filesystem::remove_all(folder, ignored);
    if (!all.noteCommand.empty()) runBriefly(all.noteCommand);
    if (!all.note.empty()) {
        const std::string line = all.note + "\n";
        [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
    }
}

[[noreturn]] void endBy(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action ends the process
}

void awaitInterrupt(sigset_t signals) {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {}
    cleanupLock().lock();  // kept until the end, so that no other thread puts a file in place
    removeLeftovers();
    endBy(signal);
}

bool startedIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::recursive_mutex& cleanupLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

void registerInterruptNote(const std::string& text, const std::vector<std::string>& command) {
    std::lock_guard lock(cleanupLock());
    leftovers().note = text;
    leftovers().noteCommand = command;
}

void forgetInterruptNote() { registerInterruptNote({}, {}); }

void registerPartialFile(const std::string& path) { remember(leftovers().partialFiles, path); }
void forgetPartialFile(const std::string& path) { forget(leftovers().partialFiles, path); }
void registerScratchFolder(const std::string& path) { remember(leftovers().scratchFolders, path); }
void forgetScratchFolder(const std::string& path) { forget(leftovers().scratchFolders, path); }
void registerChildGroup(pid_t group) { remember(leftovers().childGroups, group); }
void forgetChildGroup(pid_t group) { forget(leftovers().childGroups, group); }

void cleanUpOnInterrupt() {
    // A write into a pipe that nobody reads, or past the size limit of files (ulimit -f), fails
    // with EPIPE or EFBIG like any other failed write, which cleans up after itself, instead of
    // ending the program with its partial files left behind.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kHandled)
        if (!startedIgnored(signal)) sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(awaitInterrupt, signals).detach();
}

}  // namespace marlquin::platform
