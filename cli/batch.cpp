#include "cli/batch.h"

#include <algorithm>
#include <cstdlib>

#include "core/batch.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"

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

}  // namespace

// Each file is converted in a run of its own: every file is tried, and a last line sums up. With
// -j, each file's messages are kept and printed in the order of the files, each file's together,
// as soon as the file and those before it are done, and an existing output file is overwritten
// only with -y. One after another, as in one run of the driver, a yes to the overwrite question
// covers the later files, and a no on the terminal ends the batch; a file refused for want of a
// terminal does not stop the others.
int convertEach(const Settings& settings, const std::vector<std::string>& files) {
    const std::vector<Entry> entries = entriesFor(sourcePaths(files), settings.outDir);
    if (refuseClashes(entries, files)) return kBadUsage;
    if (!settings.outDir.empty())
        if (const int status = makeOutputFolder(settings.outDir, "-o"); status != kDone) return status;
    const bool meshInclude = dialectOf(settings.meshType).convertWriter != nullptr;
    const bool atOnce = settings.jobs > 1 && entries.size() > 1;
    std::vector<FileRun> runs(entries.size());
    FileConsole console;
    auto run = [&](std::size_t i) {
        if (atOnce) {
            runs[i] = convertAlone(settings, entries[i], {.label = files[i], .path = entries[i].SourcePath});
        } else {
            console.label = entries.size() > 1 ? files[i] : std::string();
            console.path = entries[i].SourcePath;
            Session session(settings, console);
            runs[i] = convertInSession(session, entries[i]);
        }
        return runs[i].outcome;
    };
    auto tell = [&](std::size_t i, RunOutcome outcome) {
        std::fputs(runs[i].messages.c_str(), stderr);
        if (outcome == RunOutcome::Done) listWritten({entries[i]}, meshInclude);
        if (atOnce) {
            std::fflush(stdout);
            return true;
        }
        console.overwriteAccepted = console.overwriteAccepted || runs[i].overwriteAccepted;
        return outcome != RunOutcome::Cancelled || runs[i].refusedForWantOfTerminal;
    };
    const std::vector<RunOutcome> outcomes =
        Batch(atOnce ? settings.jobs : 1, BatchPolicy::GoOnPastAFailure).run(entries.size(), run, tell);
    if (files.size() > 1) std::printf("%s\n", runSummary(doneWordOf(kConvertAction), files, outcomes).c_str());
    if (std::ranges::find(outcomes, RunOutcome::Failed) != outcomes.end()) return kErrorReport;
    return std::ranges::find(outcomes, RunOutcome::Cancelled) == outcomes.end() ? kDone : kCancelled;
}

}  // namespace marlquin::cli
