/*
 * Carries out one action, such as converting, importing or exporting, over selected entries or
 * over the mesh already in the store. Execute_Procedure wraps the work in runAsAction, which
 * handles the busy state and errors; runAction then picks a function by the action's text and
 * passes the entries through a Batch of one job. Converting reads a source into the store and
 * writes from it, while importing and exporting do one half each, so an export depends on what was
 * read before. Cancelled is tested between steps, and CurrentProcedure is set ahead of a failure
 * because the error report quotes it.
 */
#include "core/driver.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "core/batch.h"
#include "run/chunk_workers.h"
#include "run/error.h"
#include "mesh/materials.h"
#include "mesh/normal_repair.h"
#include "mesh/rounding.h"
#include "mesh/reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/obj_writer.h"
#include "pov/pov_strings.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

using platform::FolderPart;
using platform::fileNamePartOfText;
using platform::folderPartOfText;
using platform::kNativePaths;

// Refuses, before anything is written, an output name that is empty, that the scene's include
// line cannot hold as it is, or that POV-Ray 3.7 could not open: it reads every letter outside
// ASCII as a blank.
void refuseUnsafeName(Job& job, const Entry& entry) {
    std::string name = fileNamePartOfText(entry.OutputBase);
    // The base's name is cut at the first dot, so a source called ".figure.obj" leaves nothing.
    if (name.empty()) {
        job.run.CurrentProcedure = "in Execute_Procedure";
        fail("the name of " + entry.SourcePath +
             " begins with a dot, which leaves its output files no name (\".inc\", \".pov\"); rename the file and "
             "try again");
    }
    std::string_view problem;
    // This test holds for every dialect, the one for letters outside ASCII just for kPovRay37.
    if (breaksPovString(name))
        problem = "holds a double quote, a backslash or a control character, which the scene file's include line cannot "
                  "hold";
    else if (job.run.MeshType == kPovRay37 && hasNonAscii(name))
        problem = "holds a letter outside ASCII, which POV-Ray cannot read";
    if (problem.empty()) return;
    job.run.CurrentProcedure = "in Execute_Procedure";
    fail(entry.SourcePath + ": the file name " + std::string(problem) + "; rename it");
}

// A source must be a file; a folder is named for what it is before its name is looked at.
void refuseFolderSource(Job& job, const Entry& entry) {
    if (platform::pathKind(entry.SourcePath) != platform::PathKind::Folder) return;
    job.run.CurrentProcedure = "in Execute_Procedure";
    fail(entry.SourcePath + " is a folder, not an OBJ file");
}

// Refuses to write over the file the mesh comes from (an OBJ text named figure.inc, converted
// beside itself), which would be lost.
void refuseReplacingTheSource(Job& job, const Entry& entry, MeshWriter meshWriter, const std::string& source) {
    for (const std::string& output : {MeshIncludePath(entry.OutputBase), ScenePath(entry.OutputBase)}) {
        // Without a mesh writer the scene is the one file written, so a source with the include's
        // name is in no danger of being replaced.
        if (meshWriter == nullptr && output != ScenePath(entry.OutputBase)) continue;
        if (!platform::namesFile(output, source)) continue;
        job.run.CurrentProcedure = "in Execute_Procedure";
        fail("the output " + fileNamePartOfText(output) + " is the source");
    }
}

// The mesh include and the scene of an entry take their places together, once both are written:
// a failure or a cancel leaves both files of that name as they were.
void writeMeshAndScene(Job& job, MeshWriter meshWriter, const std::string& outputBase) {
    // The order of these three matters: aside is built on unit and must be destroyed before it,
    // and rounded lasts through both writers, so the mesh and the scene are written under the same
    // rounding.
    platform::FileUnit unit;
    const FilesKeptAside aside(job, unit);
    const RoundedWhileWriting rounded(job.store, placesAskedBy(job.run));
    if (meshWriter != nullptr && !job.run.Cancelled) meshWriter(job, outputBase);
    if (!job.run.Cancelled) WriteuvPOVHeader(job, outputBase);
    // Leaving before the commit is what keeps the old files in place after a cancel in either
    // writer.
    if (job.run.Cancelled) return;
    std::error_code error;
    // The commit runs aside while this thread serves events; error is read once runAside has
    // returned. Cancelled is not tested again from here on.
    ChunkWorkers::runAside([&] { error = unit.commit(); }, servingEventsOf(job));  // replacing a large file takes a while
    if (!error) return;
    job.run.CurrentProcedure = "in Execute_Procedure";
    fail(outputBase + ".*: the written files could not be put in place: " + error.message());
}

// The dialect's convertWriter may be null, in which case just the scene is written. Exporting
// looks up exportWriter instead, so the two actions can differ for one dialect.
void ConvertFile(Job& job, const std::string& source, const std::string& base) {
    if (!job.run.Cancelled) readSource(job, source);
    if (!job.run.Cancelled) writeMeshAndScene(job, dialectOf(job.run.MeshType).convertWriter, base);
}

// Writes no output: the mesh stays in the store for a later export. The folder check comes before
// InitialiseDataStore, so a refused entry leaves the store as it was.
void importEntry(Job& job, const Entry& entry) {
    refuseFolderSource(job, entry);
    job.run.DegenerateCount = 0;
    InitialiseDataStore(job);
    if (!job.run.Cancelled) readSource(job, entry.SourcePath);
}

// Writes from the store without reading entry.SourcePath, which serves here for the wording of
// refusals. The file guarded against replacement is therefore run.SourceFile, the one the store
// was read from.
void exportEntry(Job& job, const Entry& entry) {
    refuseUnsafeName(job, entry);
    const MeshWriter meshWriter = dialectOf(job.run.MeshType).exportWriter;
    refuseReplacingTheSource(job, entry, meshWriter, job.run.SourceFile);
    job.run.DegenerateCount = 0;
    if (!job.run.Cancelled) writeMeshAndScene(job, meshWriter, entry.OutputBase);
}

// Exporting beside the source is the case to catch: a base of DIR/figure gives DIR/figure.obj,
// which may be the very file that was read. The test must come before WriteOBJ.
void exportOBJEntry(Job& job, const Entry& entry) {
    const std::string target = objTargetOf(entry.OutputBase);
    if (platform::namesFile(target, job.run.SourceFile)) {
        job.run.CurrentProcedure = "in Execute_Procedure";
        fail("the output " + fileNamePartOfText(target) + " is the source");
    }
    const RoundedWhileWriting rounded(job.store, placesAskedBy(job.run));
    if (!job.run.Cancelled) WriteOBJ(job, target);
}

// All three refusals come before InitialiseDataStore, so a refused entry costs nothing already in
// the store. DegenerateCount is cleared for each entry and so never adds up over a run.
void convertEntry(Job& job, const Entry& entry) {
    refuseFolderSource(job, entry);
    refuseUnsafeName(job, entry);
    refuseReplacingTheSource(job, entry, dialectOf(job.run.MeshType).convertWriter, entry.SourcePath);
    job.run.DegenerateCount = 0;
    InitialiseDataStore(job);
    ConvertFile(job, entry.SourcePath, entry.OutputBase);
}

// Where the files of the base go: its folder as the file system finds it, links and ".." resolved
// in that order (a/link/.. is the folder above the one the link names, not a), then its name.
std::filesystem::path placeOf(const std::string& base) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(base, error);
    if (error) return fs::path(base).lexically_normal();
    // Only the folder goes through canonical, which fails for a path that does not exist; the base
    // has no extension and need not name a file. If the folder cannot be resolved, the path is
    // tidied as text alone.
    const fs::path folder = fs::canonical(absolute.parent_path(), error);
    return error ? absolute.lexically_normal() : folder / absolute.filename();
}

// Runs one entry; when results are kept, an error ends only this entry's work.
void runEntry(Job& job, void (*perEntry)(Job&, const Entry&), const Entry& entry, EntryResult* result) {
    // Without a result to fill, the error passes through the batch to runAsAction and ends the
    // whole run.
    if (result == nullptr) return perEntry(job, entry);
    try {
        perEntry(job, entry);
        result->outcome = job.run.Cancelled ? RunOutcome::Cancelled : RunOutcome::Done;
    } catch (const std::exception&) {
        *result = {RunOutcome::Failed, errorReportOf(job.run, currentError().description)};
    }
    // Reset only after the catch above has built its report from the value, and before another
    // entry could inherit it.
    job.run.CurrentProcedure = "in unspecified";
}

void runAction(Job& job, std::span<const Entry> entries, std::vector<EntryResult>* results) {
    const std::string_view action = job.run.CurrentAction;
    void (*perEntry)(Job&, const Entry&) = nullptr;
    if (action == kImportAction) perEntry = importEntry;
    else if (action == kExportAction) perEntry = exportEntry;
    else if (action == kConvertAction) perEntry = convertEntry;
    else if (action == kExportOBJAction) perEntry = exportOBJEntry;
    else if (action == kFixNormalReferencesAction || action == kFixNormalsAction) {
        // The normal repairs and the obese faces work once on the store as it stands; entries and
        // results are not looked at.
        if (!job.run.Cancelled) correctNormals(job, action);
        return;
    } else if (action == kObeseAction) {
        const RoundedWhileWriting rounded(job.store, placesAskedBy(job.run));
        if (!job.run.Cancelled) WritePOV_ObeseFaces(job, obeseBaseOf(job.run));
        return;
    } else {
        // An action with none of these texts does nothing, and the run ends as Done.
        return;
    }
    // The entries one after another in this run, until a cancel or the window's closing; with
    // results kept, a failing entry ends only its own work, else its error ends the run.
    const auto goesOn = [&job] { return !job.run.Cancelled && !job.run.ExitRequested; };
    // The batch asks goesOn only after an entry, so a cancel or exit that is already pending has
    // to be caught here.
    if (!goesOn()) return;
    // The entries share one job and its store, so they cannot run side by side: one job and no
    // serve function keep them on this thread, each finished before the next begins.
    Batch(1, results ? BatchPolicy::GoOnPastAFailure : BatchPolicy::StopAtTheFirstFailure)
        .run(
            entries.size(),
            [&](std::size_t i) {
                job.ui.entryStarted(i);
                runEntry(job, perEntry, entries[i], results ? &(*results)[i] : nullptr);
                // Put back after each entry, since error reports quote CurrentAction and the next
                // one must name this action.
                job.run.CurrentAction = action;
                // Done is enough without results: a failure has left as an exception by now, and a
                // cancel is noticed by goesOn.
                return results ? (*results)[i].outcome : RunOutcome::Done;
            },
            [&](std::size_t, RunOutcome) { return goesOn(); });
}

// The old files the run replaced are removed while it goes on; any that could not be are named.
void warnOfOldFilesLeft(Job& job, platform::OldFileRemoval& oldFiles) {
    // A file that cannot be removed brings a warning but does not change the run's outcome. The
    // removal runs aside, and the warnings are given back on this thread.
    std::vector<platform::OldFileRemoval::Failure> left;
    ChunkWorkers::runAside([&] { left = oldFiles.finish(); }, servingEventsOf(job));
    for (const auto& file : left)
        job.ui.warning("The old " + fileNamePartOfText(file.name) + ", kept aside as " + file.aside +
                           ", could not be removed: " + file.error.message() + "; remove it by hand",
                       {file.name, 0});
}

void reportError(Job& job, const CurrentError& error) {
    job.ui.beep();
    job.ui.reportError({errorReportOf(job.run, error.description), error.description, error.foreseen});
}

}  // namespace

// The order counts: the OBJ text names the libraries, and both repairs need the mesh in the store.
// References are repaired first, so the second repair deals with what is still missing.
void readSource(Job& job, const std::string& source) {
    ReadOBJ(job, source);
    if (!job.run.Cancelled) ReadMaterialLibraries(job, povImagePathProblem);
    if (!job.run.Cancelled && job.run.FixNormalReferences) correctNormals(job, kFixNormalReferencesAction);
    // A negative crease means this repair is switched off; 0 is a real crease and runs it.
    if (!job.run.Cancelled && job.run.FixNormalsCrease >= 0) correctNormals(job, kFixNormalsAction);
}

void correctNormals(Job& job, std::string_view action) {
    const std::string_view procedure = action == kFixNormalsAction ? "in CorrectMissingNormals" : "in CorrectMissingNormalReferences";
    job.run.CurrentProcedure = procedure;
    const bool references = action == kFixNormalReferencesAction;
    // References always use SmoothingCrease, and so do normals when FixNormalsCrease is negative,
    // with a floor of 0 in both cases. For the normals action, 30 gives 30, while -1 with a
    // SmoothingCrease of -1 gives 0.
    const double crease = references || job.run.FixNormalsCrease < 0 ? std::max(job.run.SmoothingCrease, 0.0) : job.run.FixNormalsCrease;
    NormalRepair repair;
    // A large store takes a while; the window goes on drawing meanwhile.
    ChunkWorkers::runAside(
        [&] { repair = references ? missingNormalReferences(job.store, crease) : missingNormals(job.store, crease); },
        servingEventsOf(job));
    // The repair has only been worked out so far; leaving here means a cancelled one is never
    // applied.
    if (job.run.Cancelled) return;
    applyNormalRepair(job.store, repair);
    // Added rather than assigned, because one read may run both repairs; SetBusy clears the count
    // when a run starts.
    job.run.CornersGivenNormals += static_cast<int32_t>(repair.corners.size());
    if (references) job.run.MissingNormalCount = 0;
    job.run.CurrentProcedure = "in unspecified";
}

std::string objTargetOf(std::string_view outputBase) { return std::string(outputBase) + ".obj"; }

// The base ends in a separator and has no name part: an output folder "out" gives "out" and the
// separator. It is empty when there is neither an output folder nor a source file.
std::string obeseBaseOf(const RunState& run) {
    if (!run.OutputFolder.empty()) return sourcePathIn(run.OutputFolder, "");
    if (run.SourceFile.empty()) return {};
    std::string folder = FolderPart(run.SourceFile);
    return folder + kNativePaths.separator;
}

// An empty folder would give a path that starts with the separator, so obeseBaseOf and
// outputBaseIn test for that before calling.
std::string sourcePathIn(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != kNativePaths.separator) path += kNativePaths.separator;
    return path.append(name);
}

// Cutting at the first dot makes DIR/a.obj and DIR/a.low.obj share the base DIR/a, the clash that
// clashAmong looks for.
std::string outputBaseOf(std::string_view sourcePath) {
    return folderPartOfText(sourcePath) + kNativePaths.separator + fileNamePartOfText(sourcePath, true);
}

std::string outputBaseIn(std::string_view folder, std::string_view sourcePath) {
    return folder.empty() ? outputBaseOf(sourcePath) : sourcePathIn(folder, fileNamePartOfText(sourcePath, true));
}

std::optional<std::string> clashAmong(std::span<const Entry> entries, std::span<const std::string> names) {
    std::map<std::filesystem::path, std::size_t> firstOf;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& base = entries[i].OutputBase;
        if (fileNamePartOfText(base).empty()) continue;
        // emplace leaves an existing key alone, so first->second is the index of the earlier
        // entry. Only the first clash found is reported.
        auto [first, isNew] = firstOf.emplace(placeOf(base), i);
        if (isNew) continue;
        return names[first->second] + " and " + names[i] + " would both write " + base + ".inc and " + base +
               ".pov; convert them in separate runs or rename one";
    }
    return std::nullopt;
}

void SetBusy(Job& job, bool busy) {
    RunState& run = job.run;
    if (busy) {
        // Cleared so that a cancel left over from the previous run does not stop this one at once.
        run.Cancelled = false;
        run.Busy = true;
        // The counts are cleared at the start and not when going idle, so they can still be read
        // after the run.
        run.MissingNormalCount = 0;
        run.CornersGivenNormals = 0;
        job.ui.busyChanged(BusyStep::Busy);
        return;
    }
    job.ui.busyChanged(BusyStep::IdlePointer);
    job.ui.setCaption(kProgramTitle);
    job.ui.busyChanged(BusyStep::IdleControls);
    run.Busy = false;
    // When the program is about to exit, the run ends without a beep or a message, which would
    // hold up the closing.
    if (!run.ExitRequested) {
        job.ui.beep();
        if (run.Cancelled) job.ui.message(kCancelledByUser);
    }
    run.AppTitle = kProgramTitle;
    job.ui.setCaption(run.AppTitle);
    job.ui.busyChanged(BusyStep::IdleWindow);
    job.ui.clearDrawing();
}

RunOutcome Execute_Procedure(Job& job, std::span<const std::string> selectedSources) {
    std::vector<Entry> entries;
    for (const std::string& source : selectedSources) entries.push_back({source, outputBaseOf(source)});
    return Execute_Procedure(job, entries);
}

RunOutcome Execute_Procedure(Job& job, std::span<const Entry> selected) {
    return runAsAction(job, [&] { runAction(job, selected, nullptr); });
}

RunOutcome Execute_Procedure(Job& job, std::span<const Entry> selected, std::vector<EntryResult>& results) {
    // Each result starts as Cancelled, so entries the run never reaches need no further handling.
    results.assign(selected.size(), EntryResult{});
    const RunOutcome outcome = runAsAction(job, [&] { runAction(job, selected, &results); });
    const bool anyFailed =
        std::ranges::any_of(results, [](const EntryResult& r) { return r.outcome == RunOutcome::Failed; });
    // One failed entry outranks a cancel or a Done. With none failed, the run's own outcome
    // stands, which is Failed if an error arose outside the entries.
    return anyFailed ? RunOutcome::Failed : outcome;
}

// CurrentProcedure values begin with "in" to fit this sentence: "... while Importing .OBJ in
// unspecified procedure : " and then the description.
std::string errorReportOf(const RunState& run, std::string_view description) {
    std::string report = "An unexpected error was encountered while ";
    report.append(run.CurrentAction).append(" ").append(run.CurrentProcedure).append(" procedure : ");
    return report.append(description);
}

RunOutcome runAsAction(Job& job, const std::function<void()>& work) {
    RunState& run = job.run;
    run.OverwriteAnswer = false;
    SetBusy(job, true);
    run.CurrentProcedure = "in unspecified";
    RunOutcome outcome = RunOutcome::Done;
    platform::OldFileRemoval oldFiles;
    // The job points at a local of this function, so the pointer is cleared below before the
    // removal is finished and the function returns.
    job.oldFiles = &oldFiles;
    try {
        work();
    } catch (const std::exception&) {
        // Reported before CurrentProcedure is reset at the end, so the text still names the step
        // that failed.
        reportError(job, currentError());
        outcome = RunOutcome::Failed;
    }
    job.oldFiles = nullptr;
    warnOfOldFilesLeft(job, oldFiles);
    // A failure keeps its outcome even if the user also cancelled. The test follows the removal of
    // old files, which serves events, so a cancel made during it counts as well.
    if (outcome == RunOutcome::Done && run.Cancelled) outcome = RunOutcome::Cancelled;
    SetBusy(job, false);
    run.CurrentProcedure = "in unspecified";
    return outcome;
}

}  // namespace marlquin
