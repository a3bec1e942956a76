#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// Reads the child's output until it closes it or the deadline passes; false at the deadline.
bool collectOutput(int fd, Clock::time_point deadline, LineSplitter& lines) {
    char buffer[64 * 1024];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (polled < 0 && errno != EINTR) return true;
        if (polled <= 0) continue;
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            lines.flush();
            return true;
        }
        lines.take(buffer, static_cast<std::size_t>(got));
    }
}

// Waits for the child to end until the deadline; false when it is still running then.
bool awaitExit(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void reap(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// What the child does between fork and exec: only calls that are safe in a child of a program
// with threads. A failure is sent back through the error pipe as its errno.
[[noreturn]] void becomeProgram(const char* program, char* const* argv, const char* folder, int output, int errorPipe) {
    ::setpgid(0, 0);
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
    pid_t pid = -1;
    {
        // An interrupt ends the group, so it must know of it from its start.
        std::lock_guard lock(cleanupLock());
        pid = ::fork();
        if (pid == 0) becomeProgram(request.program.c_str(), argv.data(), request.folder.c_str(), outputEnds[1], errorEnds[1]);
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
    if (pid > 0 && run.startError != 0) {
        reap(pid, run.status);
        forgetChildGroup(pid);
    } else if (pid > 0) {
        LineSplitter lines(request.onLine);
        run.timedOut = !collectOutput(outputEnds[0], deadline, lines) || !awaitExit(pid, deadline, run.status);
        if (run.timedOut) {
            ::kill(-pid, SIGKILL);
            reap(pid, run.status);
        }
        forgetChildGroup(pid);
    }
    ::close(outputEnds[0]);
    return run;
}

}  // namespace marlquin::platform
