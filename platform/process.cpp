#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/interrupts.h"

extern char** environ;

namespace marlquin::platform {

namespace {

using Clock = std::chrono::steady_clock;

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Cuts the output into lines for the watcher.
class LineSplitter {
public:
    explicit LineSplitter(const std::function<void(std::string_view)>& watcher) : watcher_(watcher) {}

    void take(const char* data, std::size_t size) {
        if (!watcher_) return;
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\r' || c == '\n') {
                flush();
                continue;
            }
            line_.push_back(c);
            if (line_.size() == kLongestLine) flush();
        }
    }

    void flush() {
        if (!line_.empty()) watcher_(line_);
        line_.clear();
    }

private:
    const std::function<void(std::string_view)>& watcher_;
    std::string line_;
};

// A pipe that becomes readable when a stop is requested, so that a wait on the program's output
// ends at once.
class StopSignal {
public:
    explicit StopSignal(std::stop_token stop) : stop_(std::move(stop)) {
        if (!stop_.stop_possible() || ::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        callback_.emplace(stop_, [this] { while (::write(ends_[1], "", 1) < 0 && errno == EINTR) {} });
    }
    ~StopSignal() {
        callback_.reset();
        for (int end : ends_)
            if (end >= 0) ::close(end);
    }
    int fd() const { return ends_[0]; }
    bool requested() const { return stop_.stop_requested(); }

private:
    std::stop_token stop_;
    int ends_[2] = {-1, -1};
    std::optional<std::stop_callback<std::function<void()>>> callback_;
};

enum class Ending { Closed, Deadline, Stopped };

// Reads the child's output until it closes it, the deadline passes or a stop is requested.
Ending collectOutput(int fd, Clock::time_point deadline, const StopSignal& stop, LineSplitter& lines) {
    char buffer[64 * 1024];
    for (;;) {
        if (stop.requested()) return Ending::Stopped;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Ending::Deadline;
        pollfd ready[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        int polled = ::poll(ready, stop.fd() >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (polled < 0 && errno != EINTR) return Ending::Closed;
        if (polled <= 0 || ready[0].revents == 0) continue;
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            lines.flush();
            return Ending::Closed;
        }
        lines.take(buffer, static_cast<std::size_t>(got));
    }
}

// Waits for the child to end, after it closed its output.
Ending awaitExit(pid_t pid, Clock::time_point deadline, const StopSignal& stop, int& status) {
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return Ending::Closed;
        if (done < 0 && errno != EINTR) return Ending::Closed;  // nothing left to wait for
        if (stop.requested()) return Ending::Stopped;
        if (Clock::now() >= deadline) return Ending::Deadline;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void reap(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// What the child does between fork and exec: only calls that are safe in a child of a program
// with threads. A failure is sent back through the error pipe as its errno.
[[noreturn]] void becomeProgram(const char* program, char* const* argv, const char* folder, int output, int errorPipe,
                                pid_t parent) {
    ::setpgid(0, 0);
    // Should the parent die (even by SIGKILL), the child dies too; a parent that died before this
    // was set cannot send it, so the child checks that it is still the parent's.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0 ||
        (folder[0] != '\0' && ::chdir(folder) != 0)) {
        error = errno;
    } else {
        ::execve(program, argv, environ);
        error = errno;
    }
    while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {}
    ::_exit(127);
}

// The errno the child sent before it could exec the program, 0 when it did.
int startErrorFrom(int errorPipe) {
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(errorPipe, &error, sizeof error)) < 0 && errno == EINTR) {}
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::string findProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        std::size_t end = std::min(folders.find(':'), folders.size());
        std::string folder(folders.substr(0, end));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
        if (end == folders.size()) return {};
        folders.remove_prefix(end + 1);
    }
}

ProcessRun runProcess(const ProcessRequest& request) {
    ProcessRun run;
    int outputEnds[2];
    int errorEnds[2];
    if (::pipe2(outputEnds, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }
    if (::pipe2(errorEnds, O_CLOEXEC) != 0) {
        run.startError = errno;
        ::close(outputEnds[0]);
        ::close(outputEnds[1]);
        return run;
    }
    // Everything the child needs is made before the fork: it may not allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const Clock::time_point deadline = Clock::now() + request.timeLimit;
    const StopSignal stop(request.stop);
    const pid_t parent = ::getpid();
    pid_t pid = -1;
    {
        // An interrupt ends the group, so it must know of it from its start.
        std::lock_guard lock(cleanupLock());
        pid = ::fork();
        if (pid == 0) becomeProgram(request.program.c_str(), argv.data(), request.folder.c_str(), outputEnds[1], errorEnds[1],
                                    parent);
        if (pid > 0) {
            ::setpgid(pid, pid);  // the child does the same; whichever comes first makes the group
            registerChildGroup(pid);
        } else {
            run.startError = errno;
        }
    }
    ::close(outputEnds[1]);
    ::close(errorEnds[1]);
    if (pid > 0) run.startError = startErrorFrom(errorEnds[0]);
    ::close(errorEnds[0]);
    int status = 0;
    if (pid > 0 && run.startError != 0) {
        reap(pid, status);
        forgetChildGroup(pid);
    } else if (pid > 0) {
        LineSplitter lines(request.onLine);
        Ending ending = collectOutput(outputEnds[0], deadline, stop, lines);
        if (ending == Ending::Closed) ending = awaitExit(pid, deadline, stop, status);
        run.timedOut = ending == Ending::Deadline;
        run.stopped = ending == Ending::Stopped;
        if (ending != Ending::Closed) {
            ::kill(-pid, SIGKILL);
            reap(pid, status);
        }
        forgetChildGroup(pid);
    }
    ::close(outputEnds[0]);
    run.end = processEndOf(status);
    return run;
}

ProcessEnd processEndOf(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return {true, WTERMSIG(waitStatus), WCOREDUMP(waitStatus) != 0};
    return {false, WEXITSTATUS(waitStatus), false};
}

std::string ProcessEnd::text() const {
    if (signalled) return "ended on signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
    return "ended with status " + std::to_string(code);
}

void LastLines::add(std::string_view line) {
    if (line.empty()) return;
    lines_.emplace_back(line.substr(0, 300));
    if (lines_.size() > 6) lines_.erase(lines_.begin());
}

std::string LastLines::text() const {
    std::string text;
    for (const std::string& line : lines_) text.append(text.empty() ? "" : "\n").append(line);
    return text;
}

std::string LastLines::saying() const {
    const std::string said = text();
    return said.empty() ? " and printed nothing" : ":\n" + said;
}

}  // namespace marlquin::platform
