#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>

#include "platform/paths.h"
#include "pov/conventions.h"

namespace marlquin::cli {

std::string listOfNames(std::span<const std::string> names) {
    constexpr std::size_t kMostShown = 10, kFirst = 5, kLast = 4;
    std::vector<std::string> shown;
    if (names.size() <= kMostShown) {
        shown.assign(names.begin(), names.end());
    } else {
        shown.assign(names.begin(), names.begin() + kFirst);
        shown.push_back(std::to_string(names.size() - kFirst - kLast) + " more");
        shown.insert(shown.end(), names.end() - kLast, names.end());
    }
    std::string list;
    for (std::size_t i = 0; i < shown.size(); ++i)
        list.append(i == 0 ? "" : i + 1 == shown.size() ? " and " : ", ").append(shown[i]);
    return list;
}

void listWritten(const std::vector<Entry>& entries, bool meshInclude, std::FILE* out) {
    for (const Entry& entry : entries) {
        if (meshInclude) std::fprintf(out, "wrote: %s.inc\n", entry.OutputBase.c_str());
        std::fprintf(out, "wrote: %s.pov\n", entry.OutputBase.c_str());
    }
}

std::vector<Entry> entriesFor(const std::vector<std::string>& sources, const std::string& outDir) {
    std::vector<Entry> entries;
    for (const std::string& source : sources) entries.push_back({source, outputBaseIn(outDir, source)});
    return entries;
}

bool refuseClashes(const std::vector<Entry>& entries, const std::vector<std::string>& names) {
    const std::optional<std::string> clash = clashAmong(entries, names);
    if (clash) std::fprintf(stderr, "error: %s\n", clash->c_str());
    return clash.has_value();
}

namespace {

struct FileRun {
    RunOutcome outcome = RunOutcome::Done;
    bool refusedForWantOfTerminal = false;  // an existing file, no terminal to ask, no -y
    bool overwriteAccepted = false;
    std::string messages;
};

FileRun convertInSession(Session& session, const Entry& entry) {
    FileRun result;
    result.outcome = session.run(kConvertAction, std::span(&entry, 1));
    result.refusedForWantOfTerminal = session.console().refusedOverwrite() && !session.console().askedOverwrite();
    result.overwriteAccepted = session.state().OverwriteAnswer;
    return result;
}

// Converts one file in a run of its own, keeping what it would print.
FileRun convertAlone(const Settings& settings, const Entry& entry, const FileConsole& console) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    FileRun result;
    {
        Session session(settings, console, out);
        result = convertInSession(session, entry);
    }
    std::fclose(out);
    result.messages.assign(buffer, size);
    std::free(buffer);
    return result;
}

// Each file is converted in a run of its own: every file is tried, and a last line sums up.
class ConvertReport {
public:
    ConvertReport(const std::vector<std::string>& names, bool meshInclude)
        : names_(names), meshInclude_(meshInclude), outcomes_(names.size(), RunOutcome::Cancelled) {}

    void add(std::size_t i, const Entry& entry, const FileRun& run) {
        if (run.outcome == RunOutcome::Done) listWritten({entry}, meshInclude_);
        outcomes_[i] = run.outcome;
    }
    void skip(std::size_t i) { outcomes_[i] = RunOutcome::Cancelled; }

    int finish() const {
        if (names_.size() > 1) std::printf("%s\n", runSummary("converted", names_, outcomes_).c_str());
        if (std::ranges::find(outcomes_, RunOutcome::Failed) != outcomes_.end()) return kErrorReport;
        return std::ranges::find(outcomes_, RunOutcome::Cancelled) == outcomes_.end() ? kDone : kCancelled;
    }

private:
    const std::vector<std::string>& names_;
    const bool meshInclude_;
    std::vector<RunOutcome> outcomes_;
};

// Each file gets its own store and run; their messages are printed in the order of the files, each
// file's together, as soon as the file and those before it are done. An existing output file is
// overwritten only with -y.
void convertInParallel(const Settings& settings, const std::vector<Entry>& entries,
                       const std::vector<std::string>& names, ConvertReport& report) {
    std::vector<std::promise<FileRun>> promises(entries.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < entries.size(); i = next++)
            promises[i].set_value(convertAlone(settings, entries[i], {.label = names[i], .path = entries[i].SourcePath}));
    };
    std::vector<std::jthread> workers;
    for (unsigned w = 0; w < std::min<std::size_t>(settings.jobs, entries.size()); ++w) workers.emplace_back(work);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FileRun run = promises[i].get_future().get();
        std::fputs(run.messages.c_str(), stderr);
        report.add(i, entries[i], run);
        std::fflush(stdout);
    }
}

// One file after another. As in one run of the driver, a yes to the overwrite question covers
// the later files, and a no on the terminal ends the batch; a file refused for want of a terminal
// does not stop the others.
void convertInTurn(const Settings& settings, const std::vector<Entry>& entries, const std::vector<std::string>& names,
                   ConvertReport& report) {
    FileConsole console;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        console.label = entries.size() > 1 ? names[i] : std::string();
        console.path = entries[i].SourcePath;
        Session session(settings, console);
        FileRun run = convertInSession(session, entries[i]);
        report.add(i, entries[i], run);
        console.overwriteAccepted = console.overwriteAccepted || run.overwriteAccepted;
        if (run.outcome == RunOutcome::Cancelled && !run.refusedForWantOfTerminal) {
            for (std::size_t rest = i + 1; rest < entries.size(); ++rest) report.skip(rest);
            return;
        }
    }
}

}  // namespace

int convertEach(const Settings& settings, const std::vector<std::string>& files) {
    const std::vector<Entry> entries = entriesFor(sourcePaths(files), settings.outDir);
    if (refuseClashes(entries, files)) return kBadUsage;
    if (!settings.outDir.empty())
        if (const int status = makeOutputFolder(settings.outDir, "-o"); status != kDone) return status;
    ConvertReport report(files, convertWriterFor(settings.meshType) != nullptr);
    if (settings.jobs > 1 && entries.size() > 1) convertInParallel(settings, entries, files, report);
    else convertInTurn(settings, entries, files, report);
    return report.finish();
}

}  // namespace marlquin::cli
