// measure: runs a command several times and prints one table row with its best wall time and the
// peak resident memory of the child; or runs the commands of a plan in turn, round after round,
// and prints a row for each with its median.
//
//   measure [-n RUNS] [--label TEXT] [--file PATH] [--ref SECONDS]... -- COMMAND [ARG...]
//   measure --plan PLAN [-n ROUNDS] [--file PATH]
//
// A plan has a line for each command: LABEL, a tab, a shell command run untimed before each of
// its runs (or nothing), a tab, and the command, its words split at blanks. Each round runs every
// command once, in the plan's order, so that a machine whose speed drifts slows them all alike.
// Row: LABEL, median, fastest and slowest seconds, peak MB, peak MB / size of PATH.
//
// Row: LABEL, best seconds, peak MB, peak MB / size of PATH ("-" without --file), then
// best / SECONDS for each --ref in order ("--ref -" keeps an empty column). The numbers are the row's last fields, so a script can pick them from the
// end whatever the label holds. The command's standard output is discarded and its standard error
// is shown only when a run fails (so no progress display draws into the table); a failing run
// ends the measurement with a "failed" row and exit status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kMegabyte = 1e6;

struct Request {
    int runs = 3;
    std::string plan;
    std::string label;
    std::string file;
    std::vector<double> references;  // 0: an empty column
    char** command = nullptr;
};

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = 0;
};

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void runChild(char** command, int errorLog) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    dup2(errorLog, STDERR_FILENO);
    execvp(command[0], command);
    std::fprintf(stderr, "measure: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
}

Run runOnce(char** command, int errorLog) {
    Run run;
    if (ftruncate(errorLog, 0) != 0 || lseek(errorLog, 0, SEEK_SET) != 0) {
        run.status = -1;
        return run;
    }
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        run.status = -1;
        return run;
    }
    if (child == 0) runChild(command, errorLog);
    rusage usage{};
    while (wait4(child, &run.status, 0, &usage) < 0 && errno == EINTR) {}
    run.seconds = now() - start;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

std::string failure(int status) {
    if (status < 0) return "failed (cannot start)";
    if (WIFSIGNALED(status)) return "failed (signal " + std::to_string(WTERMSIG(status)) + ")";
    return "failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
}

bool parseNumber(std::string_view text, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parse(int argc, char** argv, Request& request) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            if (i + 1 >= argc) return false;
            request.command = argv + i + 1;
            return true;
        }
        if (i + 1 >= argc) return false;
        const std::string_view value = argv[++i];
        double number = 0;
        if (option == "-n" && parseNumber(value, number) && number >= 1) {
            request.runs = static_cast<int>(number);
        } else if (option == "--label") {
            request.label = value;
        } else if (option == "--plan") {
            request.plan = value;
        } else if (option == "--file") {
            request.file = value;
        } else if (option == "--ref" && value == "-") {
            request.references.push_back(0);
        } else if (option == "--ref" && parseNumber(value, number) && number > 0) {
            request.references.push_back(number);
        } else {
            return false;
        }
    }
    return !request.plan.empty();
}

std::string labelOf(const Request& request) {
    if (!request.label.empty()) return request.label;
    std::string label;
    for (char** word = request.command; *word; ++word) {
        if (!label.empty()) label += ' ';
        label += *word;
    }
    return label;
}

void showLog(int errorLog) {
    char block[4096];
    lseek(errorLog, 0, SEEK_SET);
    for (ssize_t n; (n = read(errorLog, block, sizeof block)) > 0;) fwrite(block, 1, static_cast<size_t>(n), stderr);
}

double fileMegabytes(const std::string& path) {
    struct stat info{};
    if (path.empty() || stat(path.c_str(), &info) != 0) return 0;
    return static_cast<double>(info.st_size) / kMegabyte;
}

std::string peakColumns(long peakKilobytes, const std::string& file) {
    const double peakMegabytes = static_cast<double>(peakKilobytes) * 1024 / kMegabyte;
    const double size = fileMegabytes(file);
    char row[64];
    if (size > 0) std::snprintf(row, sizeof row, " %9.1f %10.2f", peakMegabytes, peakMegabytes / size);
    else std::snprintf(row, sizeof row, " %9.1f %10s", peakMegabytes, "-");
    return row;
}

// One command of a plan, and its runs so far.
struct Planned {
    std::string label;
    std::string before;
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::vector<double> seconds;
    long peakKilobytes = 0;
};

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

bool readPlan(const std::string& path, std::vector<Planned>& plan) {
    std::FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return false;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, in)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const std::vector<std::string> fields = fieldsOf(line, '\t');
        if (fields.size() != 3) continue;
        Planned command;
        command.label = fields[0];
        command.before = fields[1];
        for (std::string& word : fieldsOf(fields[2], ' '))
            if (!word.empty()) command.words.push_back(std::move(word));
        if (command.words.empty()) continue;
        plan.push_back(std::move(command));
    }
    std::fclose(in);
    for (Planned& command : plan) {
        for (std::string& word : command.words) command.argv.push_back(word.data());
        command.argv.push_back(nullptr);
    }
    return !plan.empty();
}

int runPlan(const Request& request, int errorLog) {
    std::vector<Planned> plan;
    if (!readPlan(request.plan, plan)) {
        std::fprintf(stderr, "measure: no commands in %s\n", request.plan.c_str());
        return 2;
    }
    for (int round = 0; round < request.runs; ++round) {
        for (Planned& command : plan) {
            if (!command.before.empty()) {
                std::string shell = "/bin/sh", flag = "-c";
                char* before[] = {shell.data(), flag.data(), command.before.data(), nullptr};
                const Run prepared = runOnce(before, errorLog);
                if (prepared.status != 0) {
                    std::printf("%-52s %s before it\n", command.label.c_str(), failure(prepared.status).c_str());
                    showLog(errorLog);
                    return 1;
                }
            }
            const Run run = runOnce(command.argv.data(), errorLog);
            if (run.status != 0) {
                std::printf("%-52s %s\n", command.label.c_str(), failure(run.status).c_str());
                std::fflush(stdout);
                showLog(errorLog);
                return 1;
            }
            command.seconds.push_back(run.seconds);
            command.peakKilobytes = std::max(command.peakKilobytes, run.peakKilobytes);
        }
    }
    for (Planned& command : plan) {
        std::vector<double>& seconds = command.seconds;
        std::sort(seconds.begin(), seconds.end());
        const double median = seconds.size() % 2 ? seconds[seconds.size() / 2]
                                                 : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
        std::printf("%-52s %8.3f %8.3f %8.3f%s\n", command.label.c_str(), median, seconds.front(), seconds.back(),
                    peakColumns(command.peakKilobytes, request.file).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    if (!parse(argc, argv, request)) {
        std::fputs("usage: measure [-n RUNS] [--label TEXT] [--file PATH] [--ref SECONDS]... -- COMMAND [ARG...]\n"
                   "       measure --plan PLAN [-n ROUNDS] [--file PATH]\n",
                   stderr);
        return 2;
    }
    std::FILE* errorLog = std::tmpfile();
    if (!errorLog) {
        std::fprintf(stderr, "measure: no temporary file: %s\n", std::strerror(errno));
        return 1;
    }
    if (!request.plan.empty()) return runPlan(request, fileno(errorLog));
    const std::string label = labelOf(request);
    double best = 0;
    long peak = 0;
    for (int i = 0; i < request.runs; ++i) {
        const Run run = runOnce(request.command, fileno(errorLog));
        if (run.status != 0) {
            std::printf("%-44s %s\n", label.c_str(), failure(run.status).c_str());
            std::fflush(stdout);
            showLog(fileno(errorLog));
            return 1;
        }
        best = i == 0 ? run.seconds : std::min(best, run.seconds);
        peak = std::max(peak, run.peakKilobytes);
    }
    std::printf("%-44s %8.3f%s", label.c_str(), best, peakColumns(peak, request.file).c_str());
    for (double reference : request.references) {
        if (reference > 0)
            std::printf(" %9.2f", best / reference);
        else
            std::printf(" %9s", "-");
    }
    std::printf("\n");
    return 0;
}
