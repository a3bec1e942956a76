#pragma once
// The run driver: the four actions over a list of source files (each dialect's writers are in
// pov/dialects.h), the run's busy and idle states, cancel, and the single error report.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/job.h"

namespace marlquin {

inline constexpr std::string_view kConvertAction = "Converting .OBJ to POV mesh";
inline constexpr std::string_view kImportAction = "Importing .OBJ";
inline constexpr std::string_view kExportAction = "Exporting to POV mesh";
inline constexpr std::string_view kObeseAction = "Exporting Obese Faces to POV mesh";
inline constexpr std::string_view kExportOBJAction = "Exporting to OBJ";
inline constexpr std::string_view kFixNormalReferencesAction = "Correcting Missing Normal References";
inline constexpr std::string_view kFixNormalsAction = "Correcting Missing Normals";

inline constexpr std::string_view kCancelledByUser = "Cancelled by User";

enum class RunOutcome { Done, Cancelled, Failed };

// The OBJ file that Export to OBJ writes for an entry: its output base and ".obj".
std::string objTargetOf(std::string_view outputBase);

// The base of the obese-face scene: the output folder, or the folder of the file read last.
std::string obeseBaseOf(const RunState& run);

// The source path of a file-list entry: the folder, a separator unless it ends with one, the name.
std::string sourcePathIn(std::string_view folder, std::string_view name);
// The source's folder and its name up to the first ".", to which the writers add extensions.
std::string outputBaseOf(std::string_view sourcePath);
// The same in another folder; beside the source when folder is empty.
std::string outputBaseIn(std::string_view folder, std::string_view sourcePath);

// Reads the OBJ file into the store, then the material libraries it names, which are read once
// for every scene written from the store.
void readSource(Job& job, const std::string& source);

// Gives the store's corners without a normal the ones the action names (the two above), with
// the crease of RunState::SmoothingCrease; the count lands in RunState::CornersGivenNormals.
void correctNormals(Job& job, std::string_view action);

void SetBusy(Job& job, bool busy);

// A selected file and the base of the files written for it.
struct Entry {
    std::string SourcePath;
    std::string OutputBase;
};

// The text of the single error report, naming what the run was doing when the error came.
std::string errorReportOf(const RunState& run, std::string_view description);

// Runs the work as a run of an action: OverwriteAnswer cleared, busy, any error it throws ending
// it in the single error report, then idle (with the beep and "Cancelled by User").
RunOutcome runAsAction(Job& job, const std::function<void()>& work);

// Runs the action named by job.run.CurrentAction over the selected entries, in order.
RunOutcome Execute_Procedure(Job& job, std::span<const Entry> selected);

// Two entries that would write the same files (a.obj and a.low.obj, or one file named twice;
// folders compared through their links): "a.obj and a.low.obj would both write DIR/a.inc and
// DIR/a.pov; ...", with the entries named as names has them; nothing when no two clash. A base
// without a name is left to the run, which refuses it.
std::optional<std::string> clashAmong(std::span<const Entry> entries, std::span<const std::string> names);

// What became of one entry of a run that goes on past a failing entry.
struct EntryResult {
    RunOutcome outcome = RunOutcome::Cancelled;  // Cancelled: stopped by a cancel, or never reached
    std::string report;                          // when Failed: the error report, as a run's own reads
};

// The same, but a failing entry ends only its own work: the run goes on with the next entry
// (a cancel still ends it), and each entry's outcome and error report land in results, one
// for each entry, instead of in a report box. Failed when any entry failed.
RunOutcome Execute_Procedure(Job& job, std::span<const Entry> selected, std::vector<EntryResult>& results);

// The same, with each output base beside its source (outputBaseOf).
RunOutcome Execute_Procedure(Job& job, std::span<const std::string> selectedSources);

}  // namespace marlquin
