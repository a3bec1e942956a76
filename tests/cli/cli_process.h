#pragma once
// Runs marlquin-cli as a user would, in a test folder: to its end, or started in the background
// so that a test can signal it.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace marlquin::testing {

struct CliResult {
    int status;  // the exit status, -1 when ended by a signal
    std::string out;
    std::string err;
};

// Runs the program in the folder with standard input from /dev/null; environment is put before
// the command, such as "PATH=/fake:$PATH".
inline CliResult runCli(const TempFolder& folder, const std::string& arguments, const std::string& environment = {}) {
    std::string command = "cd '" + folder.path() + "' && " + environment + " '" MARLQUIN_CLI "' " + arguments +
                          " </dev/null >stdout.txt 2>stderr.txt";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("stdout.txt"), folder.read("stderr.txt")};
}

// Runs the program in the folder with a terminal for its standard input, on which the typed text
// waits (end it with "\n" for a line, or "\x04" for the end of the input); its output and errors
// go to stdout.txt and stderr.txt as with runCli.
inline CliResult runCliOnATerminal(const TempFolder& folder, const std::string& arguments, const std::string& typed) {
    std::istringstream split(arguments);
    std::vector<std::string> words{MARLQUIN_CLI};
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = folder.file("stdout.txt"), err = folder.file("stderr.txt");
    int terminal = -1, terminalSide = -1;
    if (::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) return {-1, {}, {}};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(terminal);  // else the program would hold its own input open
        ::dup2(terminalSide, 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 2);
        ::close(terminalSide);
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::execv(MARLQUIN_CLI, argv.data());
        ::_exit(127);
    }
    ::close(terminalSide);
    (void)!::write(terminal, typed.data(), typed.size());
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {}
    ::close(terminal);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("stdout.txt"), folder.read("stderr.txt")};
}

// The program started in the folder with the arguments, its output discarded, the interrupt
// signals at their default actions but those it is to start with ignored (as nohup starts a
// command with SIGHUP ignored, and a shell its background jobs with SIGINT); environment entries
// ("NAME=value") are added to ours.
inline pid_t startCli(const TempFolder& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}, const std::vector<int>& ignored = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // env ignores them and then becomes the program, in the same process.
    std::vector<std::string> words;
    if (!ignored.empty()) words.push_back("/usr/bin/env");
    for (int signal : ignored) words.push_back("--ignore-signal=" + std::to_string(signal));
    words.push_back(MARLQUIN_CLI);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries(environment);
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Waits for the process; its status as waitpid gives it.
inline int awaitCli(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

}  // namespace marlquin::testing
