// marlquin-cli export: one source read, its mesh written under the output name of each target, or
// back as OBJ with --obj.
#include <cstdio>

#include "cli/batch.h"
#include "cli/verb_options.h"
#include "cli/verbs.h"
#include "pov/dialects.h"

namespace marlquin::cli {

namespace {

struct ExportOptions {
    std::string from;
    std::vector<std::string> targets;
    bool obj = false;
};

// The OBJ files of --obj, each written under the name given.
std::vector<Entry> objEntriesFor(const std::vector<std::string>& targets) {
    // Each entry pairs the target as named with its base, the name without the extension. The base
    // is copied out before the target is moved into the entry.
    std::vector<Entry> entries;
    for (std::string target : sourcePaths(targets)) {
        std::string base = target;
        // The extension is matched whatever its case, so out/Part.OBJ gives out/Part, while
        // part.mesh stays whole. A name of just .obj also stays whole, because cutting it would
        // leave an empty base.
        if (base.size() > 4 && asciiFolded(base.substr(base.size() - 4)) == ".obj") base.resize(base.size() - 4);
        entries.push_back({std::move(target), std::move(base)});
    }
    return entries;
}

// With obj, the targets are OBJ files to write the mesh back into.
int runExport(const Settings& settings, const std::string& from, const std::vector<std::string>& targets, bool obj) {
    // One session serves both runs, because the second writes the mesh that the first left in it.
    // A failed or cancelled import returns before any target is touched.
    Session session(settings);
    RunOutcome outcome = session.run(kImportAction, sourcePaths({from}));
    if (outcome != RunOutcome::Done) return exitStatusOf(outcome);
    if (obj) {
        const std::vector<Entry> objEntries = objEntriesFor(targets);
        outcome = session.run(kExportOBJAction, objEntries);
        if (outcome == RunOutcome::Done)
            for (const Entry& entry : objEntries) std::printf("wrote: %s\n", objTargetOf(entry.OutputBase).c_str());
        return exitStatusOf(outcome);
    }
    const std::vector<Entry> entries = entriesFor(sourcePaths(targets), {});
    // Targets that clash are refused before the export run starts, so nothing has been written
    // when this returns.
    if (refuseClashes(entries, targets)) return kBadUsage;
    outcome = session.run(kExportAction, entries);
    if (outcome == RunOutcome::Done) listWritten(entries, dialectOf(settings.meshType).exportWriter != nullptr);
    return exitStatusOf(outcome);
}

}  // namespace

// The options live on the heap because CLI11 fills them during parsing, after this function has
// returned, and the verb reads them later still. The returned lambda's copy of the pointer keeps
// them alive until then.
VerbRun defineExport(CLI::App& command, Settings& settings) {
    auto options = std::make_shared<ExportOptions>();
    command.add_option("--from", options->from, "The OBJ file to read")->required();
    command.add_option("TARGET.obj", options->targets, "Names to write the mesh under")->required();
    command.add_flag("--obj", options->obj, "Write the mesh back as OBJ into each TARGET.obj, its material libraries and images beside it");
    addCommonOptions(command, settings, Command::Writes);
    addUpOption(command, settings);
    addNameOption(command, settings);
    addCopyTexturesOption(command, settings);
    addNormalRepairOptions(command, settings);
    addRoundingOptions(command, settings);
    addStatisticsOption(command, settings);
    return [options](const Settings& parsed) -> int {
        if (refuseNameForSeveral(parsed, options->targets)) return kBadUsage;
        return runExport(parsed, options->from, options->targets, options->obj);
    };
}

}  // namespace marlquin::cli
