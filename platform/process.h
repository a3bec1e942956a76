#pragma once
// Starting another program and waiting for it: its own process group (which the clean-up on
// interrupts ends, platform/interrupts.h), a time limit, its output handed over line by line, and
// how it ended.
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

// How a program ended: by exiting with a status, or on a signal.
struct ProcessEnd {
    bool signalled = false;
    int code = 0;             // the exit status, or the signal's number
    bool coreDumped = false;  // the signal left a core dump
    bool succeeded() const { return !signalled && code == 0; }
    // "ended with status 3", "ended on signal 9 (Killed)".
    std::string text() const;
};

// What waitpid reports, decoded.
ProcessEnd processEndOf(int waitStatus);

struct ProcessRun {
    int startError = 0;  // errno of a failed start
    ProcessEnd end;
    bool timedOut = false;
    bool stopped = false;  // by the request's stop token
};

// Runs the program with no input, in a process group of its own; at the time limit or a stop the
// whole group is killed. The program is killed too when the thread that started it ends (a
// program killed outright leaves no program of its running on). Returns once the program has
// ended and its output is read.
ProcessRun runProcess(const ProcessRequest& request);

// The last lines a program printed (the last six, each cut to 300 characters), for a message.
class LastLines {
public:
    void add(std::string_view line);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;
    // What the program said, after a colon, or that it printed nothing.
    std::string saying() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace marlquin::platform
