#pragma once
// Starting another program and waiting for it: its own process group (which the clean-up on
// interrupts ends, platform/interrupts.h), a time limit, and its output handed over line by line.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace marlquin::platform {

// The program's full path: a name with a "/" as it is, a bare name from the folders of PATH.
// Empty when no executable file is found.
std::string findProgram(const std::string& program);

struct ProcessRequest {
    std::string program;                 // a path, as findProgram gives it
    std::vector<std::string> arguments;  // passed as they are: no shell reads them
    std::string folder;                  // the folder it runs in; ours when empty
    std::chrono::milliseconds timeLimit{std::chrono::minutes(2)};
    // Told of every line the program writes to its output or errors (both are one stream), without
    // its end: a carriage return ends a line as a line feed does. A line longer than kLongestLine
    // is handed over in pieces of that length. Called on the calling thread; may be empty.
    std::function<void(std::string_view line)> onLine;
    // Ends the whole group at once when a stop is requested (the program's window is closing).
    std::stop_token stop = {};
};

inline constexpr std::size_t kLongestLine = 64 * 1024;

struct ProcessRun {
    int startError = 0;  // errno of a failed start
    int status = 0;      // as waitpid reports it
    bool timedOut = false;
    bool stopped = false;  // by the request's stop token
};

// Runs the program with no input, in a process group of its own; at the time limit or a stop the
// whole group is killed. The program is killed too when the thread that started it ends (a
// program killed outright leaves no program of its running on). Returns once the program has
// ended and its output is read.
ProcessRun runProcess(const ProcessRequest& request);

}  // namespace marlquin::platform
