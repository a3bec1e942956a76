// A stand-in for Slurm's sbatch on a cluster that runs the tasks of an array job here, one after
// another: `sbatch [--parsable] [--wait] SCRIPT` reads the script's #SBATCH lines as sbatch reads
// them (single and double quotes, a backslash that escapes the next character even in quotes, an
// unquoted # that begins a comment, nothing expanded; only the lines before the first command),
// prints the job id ($STAND_IN_SBATCH_ANSWER, else "1234;cluster", as a federated cluster
// answers), then runs each task of --array through the script's #! line in --chdir, with
// SLURM_ARRAY_TASK_ID, SLURM_ARRAY_JOB_ID and SLURM_JOB_ID set and its output into --output (%A
// and %j the job, %a the task, %% a %). It ends with the highest status of the tasks.
// $STAND_IN_SBATCH_SKIP names a task it never runs, as if the cluster had lost it; each task it
// starts is a line "task N" in the file that $STAND_IN_SBATCH_LOG names, if any.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The first argument of the text after "#SBATCH", as sbatch cuts it.
std::string argumentOf(const std::string& text) {
    std::string argument;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    char quote = 0;
    bool escaped = false;
    for (; i < text.size() && (quote != 0 || (text[i] != ' ' && text[i] != '\t')); ++i) {
        const char c = text[i];
        if (escaped) escaped = false;
        else if (c == '\\') {
            escaped = true;
            continue;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (c == '#') {
            break;
        }
        argument.push_back(c);
    }
    return argument;
}

std::string valueOf(const std::vector<std::string>& options, const std::string& name) {
    std::string value;
    for (const std::string& option : options)
        if (option.rfind(name + "=", 0) == 0) value = option.substr(name.size() + 1);
    return value;
}

// "0-9", "0-9%4", "1,3,5-7": the task ids.
std::vector<long> tasksOf(std::string spec) {
    spec = spec.substr(0, spec.find('%'));
    std::vector<long> tasks;
    std::size_t from = 0;
    while (from <= spec.size()) {
        const std::size_t comma = std::min(spec.find(',', from), spec.size());
        const std::string range = spec.substr(from, comma - from);
        const std::size_t dash = range.find('-');
        const long first = std::atol(range.c_str()), last = dash == std::string::npos ? first : std::atol(range.c_str() + dash + 1);
        for (long task = first; task <= last; ++task) tasks.push_back(task);
        from = comma + 1;
    }
    return tasks;
}

// A file name pattern of --output: %A the array's job id, %a the task, %j the job id, %% a %.
std::string expanded(const std::string& pattern, const std::string& job, long task) {
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name.push_back(pattern[i]);
            continue;
        }
        const char c = pattern[++i];
        if (c == 'A' || c == 'j') name += job;
        else if (c == 'a') name += std::to_string(task);
        else if (c == '%') name += '%';
        else name.append("%").push_back(c);
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') script = argv[i];
    std::ifstream in(script);
    std::string shebang;
    if (!in || !std::getline(in, shebang) || shebang.rfind("#!", 0) != 0) {
        std::fprintf(stderr, "sbatch: error: This does not look like a batch script.\n");
        return 1;
    }
    std::vector<std::string> options;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#SBATCH", 0) == 0) options.push_back(argumentOf(line.substr(7)));
        else if (!line.empty() && line[0] != '#') break;
    }
    const char* answer = std::getenv("STAND_IN_SBATCH_ANSWER");
    const std::string job = answer != nullptr ? answer : "1234;cluster";
    std::printf("%s\n", job.c_str());
    std::fflush(stdout);
    const std::string id = job.substr(0, job.find(';'));
    const std::string folder = valueOf(options, "--chdir"), output = valueOf(options, "--output");
    const std::string interpreter = shebang.substr(2, shebang.find(' ') == std::string::npos ? std::string::npos : shebang.find(' ') - 2);
    char here[4096];
    const std::string scriptPath = script[0] == '/' ? script : std::string(::getcwd(here, sizeof here)) + "/" + script;
    const char* skip = std::getenv("STAND_IN_SBATCH_SKIP");
    int worst = 0;
    for (long task : tasksOf(valueOf(options, "--array").empty() ? "0" : valueOf(options, "--array"))) {
        if (const char* log = std::getenv("STAND_IN_SBATCH_LOG"); log != nullptr) {
            std::FILE* file = std::fopen(log, "a");
            if (file == nullptr) return 1;
            std::fprintf(file, "task %ld\n", task);
            std::fclose(file);
        }
        if (skip != nullptr && std::atol(skip) == task) continue;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                std::perror(folder.c_str());
                ::_exit(1);
            }
            const std::string log = expanded(output.empty() ? "slurm-%A_%a.out" : output, id, task);
            if (!std::freopen(log.c_str(), "w", stdout) || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(1);
            ::setenv("SLURM_ARRAY_TASK_ID", std::to_string(task).c_str(), 1);
            ::setenv("SLURM_ARRAY_JOB_ID", id.c_str(), 1);
            ::setenv("SLURM_JOB_ID", id.c_str(), 1);
            ::execl(interpreter.c_str(), interpreter.c_str(), scriptPath.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    return worst;
}
