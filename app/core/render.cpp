#include "app/core/render.h"

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/temporary_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace marlquin {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kLogLimit = std::size_t{1} << 20;
constexpr std::size_t kErrorEntriesShown = 4;  // POV-Ray's messages before its fatal one
constexpr std::size_t kLinesAfterFatal = 3;
constexpr std::size_t kTailLines = 8;          // quoted when POV-Ray names no error

std::string reasonOf(int error) { return std::generic_category().message(error); }

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// POV-Ray splits an option at its blanks unless its value is in double quotes, and refuses an
// option with a byte outside ASCII, so a value with a double quote, a control character or such a
// byte cannot be passed at all.
bool passableInQuotes(std::string_view value) {
    // An empty value passes. The cast makes the range test the same whether char is signed or not:
    // the first UTF-8 byte of an accented letter, 0xC3, becomes 195 and fails the upper bound.
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '"';
    });
}

// "+I" and "scene.pov" give +I"scene.pov", the quotes being part of the argument. Nothing is
// escaped here, so the value must have passed passableInQuotes.
std::string quotedOption(std::string_view option, std::string_view value) {
    std::string text(option);
    text.append(1, '"').append(value).append(1, '"');
    return text;
}

// Uses seconds only when nothing is lost: 120000 ms gives "120 seconds", 1000 gives "1 second",
// 1500 gives "1500 milliseconds".
std::string secondsText(std::chrono::milliseconds limit) {
    const bool wholeSeconds = limit.count() % 1000 == 0;
    const long long count = wholeSeconds ? limit.count() / 1000 : limit.count();
    return std::to_string(count) + (wholeSeconds ? " second" : " millisecond") + (count == 1 ? "" : "s");
}

struct ChildRun {
    int startError = 0;  // errno of a failed start
    int status = 0;      // as waitpid reports it
    bool timedOut = false;
    std::string log;
};

void appendToLog(std::string& log, const char* data, std::size_t size) {
    log.append(data, size);
    if (log.size() > 2 * kLogLimit) log.erase(0, log.size() - kLogLimit);
}

// Hands each progress line of the output to the watcher. POV-Ray ends a progress line with a
// carriage return, so that a terminal shows the next one over it. Its render threads report their
// counts out of order at times; a count below one already told is left out, so that the progress
// a watcher sees never goes back.
class ProgressLines {
public:
    // Keeps a reference, not a copy: the watcher must outlive this object.
    explicit ProgressLines(const std::function<void(const RenderProgress&)>& watcher) : watcher_(watcher) {}

    void take(const char* data, std::size_t size) {
        if (!watcher_) return;
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c != '\r' && c != '\n') {
                if (line_.size() < kLongestLine) line_.push_back(c);
                continue;
            }
            if (const std::optional<RenderProgress> progress = progressOf(line_); progress && advances(*progress)) {
                told_ = *progress;
                watcher_(*progress);
            }
            line_.clear();
        }
    }

private:
    bool advances(const RenderProgress& progress) const {
        // The first report passes. After that a later stage beats an earlier one by the order of
        // the enum, whatever the counts: Rendering 0 follows Parsing 7307. Within a stage an equal
        // count passes, but 1024 after 2048 does not.
        if (!told_) return true;
        if (progress.stage != told_->stage) return progress.stage > told_->stage;
        return progress.done >= told_->done;
    }

    static constexpr std::size_t kLongestLine = 200;
    const std::function<void(const RenderProgress&)>& watcher_;
    std::string line_;
    std::optional<RenderProgress> told_;
};

// Reads the child's output until it closes it or the deadline passes.
void collectOutput(int fd, Clock::time_point deadline, ChildRun& run, ProgressLines& progress) {
    char buffer[64 * 1024];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            run.timedOut = true;
            return;
        }
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (polled < 0 && errno != EINTR) return;
        if (polled <= 0) continue;
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return;
        appendToLog(run.log, buffer, static_cast<std::size_t>(got));
        progress.take(buffer, static_cast<std::size_t>(got));
    }
}

// Waits for the child to end until the deadline; true when it was reaped.
bool awaitExit(pid_t pid, Clock::time_point deadline, ChildRun& run) {
    for (;;) {
        pid_t done = ::waitpid(pid, &run.status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) {
            run.timedOut = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts the program in its own process group with the argument vector as it is (no shell), in
// the folder, with no input and its output and errors collected together. On expiry of the time
// limit the whole group is killed.
ChildRun runWithLimit(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                      std::chrono::milliseconds limit, const std::function<void(const RenderProgress&)>& onProgress) {
    ChildRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const Clock::time_point deadline = Clock::now() + limit;
    pid_t pid = 0;
    {
        // An interrupt ends the group, so it must know of it from its start.
        std::lock_guard lock(platform::cleanupLock());
        run.startError = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (run.startError == 0) platform::registerChildGroup(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (run.startError == 0) {
        ProgressLines progress(onProgress);
        collectOutput(pipeEnds[0], deadline, run, progress);
        if (run.timedOut || !awaitExit(pid, deadline, run)) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {}
        }
        platform::forgetChildGroup(pid);
    }
    ::close(pipeEnds[0]);
    if (run.log.size() > kLogLimit) run.log.erase(0, run.log.size() - kLogLimit);
    return run;
}

// Splits at carriage returns as well as newlines, because progress lines end in the former, and
// drops empty lines, so "a\r\nb" gives "a" and "b". The views point into the text, which must
// outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        if (end > 0) lines.push_back(text.substr(0, end));
        // The last line may have no terminator; the min keeps the prefix within the text, which
        // remove_prefix requires.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool isFatal(std::string_view line) {
    return line.starts_with("Fatal error") || line.starts_with("Failed to parse") || line.starts_with("Problem with option") ||
           line == "Render failed";
}

// POV-Ray wraps a long message onto lines that begin with a blank.
bool isContinuation(std::string_view line) { return line.starts_with(' '); }

// POV-Ray's own account of a failure: the error messages right before its first fatal line, each
// unwrapped onto one line, and the fatal lines. Without a fatal line, the last lines it printed.
std::string povrayErrorOf(std::string_view log) {
    const std::vector<std::string_view> lines = linesOf(log);
    const auto fatal = std::find_if(lines.begin(), lines.end(), isFatal);
    std::vector<std::string> quoted;
    if (fatal == lines.end()) {
        for (auto line = lines.end() - static_cast<std::ptrdiff_t>(std::min(kTailLines, lines.size())); line != lines.end(); ++line)
            quoted.emplace_back(*line);
    } else {
        for (auto last = fatal; last != lines.begin() && quoted.size() < kErrorEntriesShown;) {
            auto head = last - 1;
            while (head != lines.begin() && isContinuation(*head)) --head;
            std::string entry(*head);
            for (auto part = head + 1; part != last; ++part) entry.append(" ").append(part->substr(1));
            if (entry.find("Error") == std::string::npos) break;
            quoted.insert(quoted.begin(), std::move(entry));
            last = head;
        }
        for (auto line = fatal; line != lines.end() && line - fatal < static_cast<std::ptrdiff_t>(kLinesAfterFatal) &&
                                *line != "Render failed";
             ++line)
            quoted.emplace_back(*line);
    }
    std::string text;
    for (const std::string& line : quoted) text.append(text.empty() ? "" : "\n").append(line);
    return text;
}

RenderResult failed(std::string message, std::string log = {}) {
    return {RenderOutcome::Failed, std::move(message), std::move(log)};
}

std::string unpassableMessage(std::string_view value) {
    return "POV-Ray cannot be given the path \"" + std::string(value) +
           "\": it has a double quote, a control character or a letter outside ASCII.";
}

// Puts the finished picture at its place the way every output file is written: beside its name
// first, then renamed over it, so that a failure (a full disk) leaves the earlier file.
std::error_code placePicture(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in) return std::make_error_code(std::errc::io_error);
    std::error_code error;
    auto target = platform::localFileSystem().create(to, error);
    if (!target) return error;
    if ((error = target->write(picture.data(), picture.size()))) return error;
    return target->close();
}

struct PictureFormat {
    const char* extension;
    const char* option;
    const char* povrayExtension;  // which POV-Ray keeps; it adds its own to any other
};
// The first row is also the format for a name without an extension, so PNG must stay there. A
// .jpeg name is rendered as .jpg in the scratch folder and gets its own name when the picture is
// placed.
constexpr PictureFormat kPictureFormats[] = {{".png", "+FN", ".png"}, {".jpg", "+FJ", ".jpg"}, {".jpeg", "+FJ", ".jpg"},
                                             {".tga", "+FT", ".tga"}, {".ppm", "+FP", ".ppm"}, {".bmp", "+FB", ".bmp"}};

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Returns a pointer into the static table, or null for an unsupported extension. An empty output
// has no extension either, so a picture that comes back in the result is a PNG.
const PictureFormat* formatOf(const std::string& output) {
    const std::string extension = lowerCase(fs::path(output).extension().string());
    if (extension.empty()) return &kPictureFormats[0];
    for (const PictureFormat& format : kPictureFormats)
        if (extension == format.extension) return &format;
    return nullptr;
}

}  // namespace

// "Rendered 1024 of 76800 pixels (1%)" loses its first 9 characters, then yields 1024, " of ",
// 76800 and " pixels"; what follows is ignored. A line that departs from the pattern gives
// nothing, and so does a total of zero or less, so a watcher can divide by the total while
// rendering.
std::optional<RenderProgress> progressOf(std::string_view line) {
    auto number = [&](std::string_view& text, long long& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data()) return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        return true;
    };
    RenderProgress progress;
    if (line.starts_with("Parsing ")) {
        line.remove_prefix(8);
        if (!number(line, progress.done) || !line.starts_with("K tokens")) return std::nullopt;
        return progress;
    }
    if (!line.starts_with("Rendered ")) return std::nullopt;
    line.remove_prefix(9);
    progress.stage = RenderProgress::Stage::Rendering;
    if (!number(line, progress.done) || !line.starts_with(" of ")) return std::nullopt;
    line.remove_prefix(4);
    if (!number(line, progress.total) || !line.starts_with(" pixels") || progress.total <= 0) return std::nullopt;
    return progress;
}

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

std::string pictureFormatOf(const std::string& output) {
    const PictureFormat* format = formatOf(output);
    return format ? format->option : std::string();
}

RenderResult renderScene(const RenderRequest& request) {
    const std::string program = findProgram(request.program);
    if (program.empty())
        return {RenderOutcome::NotInstalled,
                "POV-Ray is not installed: there is no program \"" + request.program + "\" on PATH. Install POV-Ray 3.7 or later.",
                {}};
    if (request.width <= 0 || request.height <= 0)
        return failed("The picture size " + std::to_string(request.width) + "x" + std::to_string(request.height) + " is not valid.");
    const std::string& shown = request.sceneLabel.empty() ? request.scene : request.sceneLabel;
    if (std::error_code error; !fs::is_regular_file(request.scene, error))
        return failed("The scene file " + shown + " does not exist.");
    const PictureFormat* format = formatOf(request.output);
    if (!format)
        return failed("POV-Ray cannot write a picture named " + request.output +
                      ": its extension is none of .png, .jpg, .jpeg, .tga, .ppm and .bmp.");

    const fs::path scene(request.scene);
    const std::string sceneName = scene.filename().string();
    // POV-Ray writes into a folder of its own, so that a failed or stopped render never leaves a
    // partial file at the requested place.
    platform::TemporaryFolder scratch("marlquin-render");
    if (scratch.path().empty()) return failed("No temporary folder could be made for the picture: " + reasonOf(scratch.error()) + ".");
    const std::string picture = scratch.path() + "/render" + format->povrayExtension;
    for (const std::string& value : {sceneName, picture})
        if (!passableInQuotes(value)) return failed(unpassableMessage(value));

    std::vector<std::string> arguments{quotedOption("+I", sceneName), quotedOption("+O", picture),
                                       "+W" + std::to_string(request.width), "+H" + std::to_string(request.height), "-D", format->option};
    if (request.antialias) arguments.insert(arguments.end(), {"+A0.1", "+AM2", "+R3", "-J"});
    for (const std::string& folder : request.libraryPaths) {
        if (!passableInQuotes(folder)) return failed(unpassableMessage(folder));
        arguments.push_back(quotedOption("+L", folder));
    }

    ChildRun run = runWithLimit(program, arguments, scene.parent_path().string(), request.timeLimit, request.onProgress);
    if (run.startError != 0) return failed("POV-Ray could not be started (" + program + "): " + reasonOf(run.startError) + ".");
    if (run.timedOut)
        return {RenderOutcome::TimedOut,
                "POV-Ray did not finish " + shown + " within " + secondsText(request.timeLimit) + " and was stopped.",
                std::move(run.log)};
    const std::string povrayError = povrayErrorOf(run.log);
    if (WIFSIGNALED(run.status))
        return failed("POV-Ray ended on signal " + std::to_string(WTERMSIG(run.status)) + " while rendering " + shown +
                          ":\n" + povrayError,
                      std::move(run.log));
    if (WEXITSTATUS(run.status) != 0)
        return failed("POV-Ray could not render " + shown + ":\n" + povrayError, std::move(run.log));
    if (std::error_code error; !fs::is_regular_file(picture, error))
        return failed("POV-Ray wrote no picture for " + shown + ":\n" + povrayError, std::move(run.log));
    if (std::error_code error = placePicture(picture, request.output))
        return failed("The picture could not be written to " + request.output + ": " + error.message() + ".", std::move(run.log));
    return {RenderOutcome::Rendered, {}, std::move(run.log)};
}

}  // namespace marlquin
