/*
 * Declares the shared options on a verb's CLI11 command, most of them bound by reference to fields
 * of Settings. The fields change only when CLI11 parses the command line, so the bound objects
 * must live until then. Validators see each value first: an empty string accepts it, any other
 * text is the error shown. Those attached with transform may rewrite the value before CLI11
 * converts it, while check discards such changes. The camera stays plain text until withCamera
 * reads it after parsing, when the up axis is known.
 */
#include "cli/verb_options.h"

#include <cstdio>

#include "cli/option_values.h"
#include "pov/camera.h"
#include "pov/dialects.h"
#include "pov/identifiers.h"

namespace marlquin::cli {

namespace {

// An angle from 0 to 180 degrees, in decimal digits.
CLI::Validator degrees() {
    return CLI::Validator(
        [](const std::string& text) {
            return degreesOf(text) ? std::string() : "takes degrees from 0 to 180 in decimal digits, not \"" + text + "\"";
        },
        "DEG");
}

// -t 4's normals for a mesh without any: smooth up to the crease, or flat; --smooth-normals is an
// older name of --crease.
void addNormalsOptions(CLI::App& command, Settings& settings) {
    CLI::Option* crease =
        command.add_option("--crease", settings.smoothingCrease, "-t 4: smooth a mesh without normals, edges sharper than DEG degrees kept (default 60)")
            ->check(degrees());
    // With no value after it, CLI11 takes the default string, so a bare --smooth-normals means 60,
    // whereas --crease must be followed by its number. Both write the same field.
    CLI::Option* alias = command.add_option("--smooth-normals", settings.smoothingCrease, "The same as --crease")
                             ->expected(0, 1)
                             ->default_str("60")
                             ->check(degrees());
    // CLI11 applies an exclusion in both directions, so --flat beside either crease option is a
    // usage error whatever their order.
    command.add_flag("--flat", settings.flat, "-t 4: keep the facets of a mesh without normals")->excludes(crease)->excludes(alias);
}

// An option that takes one of the words, in any letter case, shown in the help as "y|z" (CLI11's
// own transformers show the insides of their table there).
template <class T>
void takeOneOf(CLI::Option* option, const std::vector<std::pair<std::string, T>>& words) {
    std::string names;
    for (const auto& [word, value] : words) names.append(names.empty() ? "" : "|").append(word);
    // This has to be a transform, because the word is replaced by its enumerator's number, which
    // CLI11 then converts to T. For --up, "Z" is lowered to "z", matches, and becomes the number
    // of UpAxis::Z. The lambda captures copies since it runs at parse time, when a table passed as
    // a temporary is gone.
    option->type_name(names)->transform(CLI::Validator(
        [words, names](std::string& text) {
            // Only the typed text is lowered, so the words in a table must be in lower case
            // themselves.
            for (const auto& [word, value] : words)
                if (CLI::detail::to_lower(text) == word) {
                    text = std::to_string(static_cast<int>(value));
                    return std::string();
                }
            return "takes " + names + ", not \"" + text + "\"";
        },
        ""));
}

// CameraView::Automatic has no word here: it is the value the setting keeps when --view is left
// out.
const std::vector<std::pair<std::string, CameraView>> kViews{
    {"front", CameraView::Front}, {"three-quarter", CameraView::ThreeQuarter}, {"side", CameraView::Side}, {"top", CameraView::Top}};

}  // namespace

// Attach this with transform, not check, or the rewritten text is lost and CLI11 reads the
// original. With limits 1 and 1024, "010" is handed on as "10", so it cannot be taken for octal 8.
CLI::Validator wholeNumber(long long least, long long most) {
    return CLI::Validator(
        [least, most](std::string& text) {
            const std::optional<long long> value = wholeNumberOf(text, least, most);
            if (!value) return wholeNumberProblem(text, least, most);
            text = std::to_string(*value);
            return std::string();
        },
        "");
}

void addCommonOptions(CLI::App& command, Settings& settings, Command kind) {
    if (kind != Command::Reads) {
        // The limits are those of int16_t, the type of meshType. They are the same for a verb that
        // renders; only the help text differs there.
        command.add_option("-t,--mesh-type", settings.meshType,
                           "Mesh dialect: " + dialectHelpList() + " (default)" +
                               (kind == Command::Renders ? "" : "; other values write only the scene file"))
            ->transform(wholeNumber(-32768, 32767));
        command.add_flag("-y,--overwrite", settings.overwrite, "Overwrite existing output files without asking");
    }
    command.add_flag("--keep-degenerates", settings.keepDegenerates,
                     "Keep corners that repeat an earlier corner's position");
    // Kept in a variable because --verbose names it below as the option it cannot be combined
    // with.
    CLI::Option* quiet =
        command.add_flag("-q,--quiet", settings.quiet, "Print errors only: no warnings and no summary of a file's changes");
    command.add_flag("-v,--verbose", settings.verbose,
                     "Print every warning (each skipped o and s statement too), the action and procedure of every "
                     "error, and timings")
        ->excludes(quiet);
    if (kind != Command::Reads) addNormalsOptions(command, settings);
    // A typed 0 is refused, so 0 in the field means that the option was left out. A Session
    // writing to its own stream relies on this to replace it with a share of the cores. The upper
    // limit also keeps the cast to uint16_t in Settings::conversion() exact.
    command.add_option("--threads", settings.threads,
                       kind == Command::ConvertsSeveral
                           ? "Threads for each file (default: all cores, shared among the files of -j)"
                           : "Threads to use (default: all cores)")
        ->transform(wholeNumber(1, 1024));
}

void addCopyTexturesOption(CLI::App& command, Settings& settings) {
    command.add_flag("--copy-textures", settings.copyTextures,
                     "-t 4: copy every image the model maps beside the outputs, under plain names, so that the folder renders anywhere");
}

void addNormalRepairOptions(CLI::App& command, Settings& settings) {
    command.add_flag("--fix-normal-references", settings.fixNormalReferences,
                     "Give a corner without a normal the one its vertex has at a corner nearby, or a smooth one");
    // A bare --fix-normals means 60. Typed values run from 0 to 180, so the field's initial -1 can
    // only mean that the option was not given.
    command.add_option("--fix-normals", settings.fixNormalsCrease,
                       "Give faces without normals smooth ones, edges sharper than DEG degrees kept (default 60)")
        ->expected(0, 1)
        ->default_str("60")
        ->check(degrees());
}

// 0 is a real choice, rounding to whole numbers, which is why the fields start at -1 when an
// option is absent. The limit of 15 fits the int8_t that Settings::conversion() casts to.
void addRoundingOptions(CLI::App& command, Settings& settings) {
    command.add_option("--round-vertices", settings.roundVertices, "Round positions to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
    command.add_option("--round-normals", settings.roundNormals, "Round normals to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
    command.add_option("--round-uvs", settings.roundUVs, "Round texture coordinates to N decimal places (0 to 15)")->check(CLI::Range(0, 15));
}

void addStatisticsOption(CLI::App& command, Settings& settings) {
    // T is spelled out because it cannot be deduced from a braced list; addViewOption can leave it
    // out since kViews has a full type.
    takeOneOf<StatisticsPlaces>(
        command.add_option("--stats", settings.statistics,
                           "Where the mesh's statistics go: scene (default: the extents the scene declares), mesh (the "
                           "counts, extents and surface area at the top of NAME.inc), both or none"),
        {{"scene", StatisticsPlaces::Scene}, {"mesh", StatisticsPlaces::Mesh}, {"both", StatisticsPlaces::Both}, {"none", StatisticsPlaces::None}});
}

void addNameOption(CLI::App& command, Settings& settings) {
    command.add_option("--name", settings.modelName, "-t 4: the model's name in its include (default: made from the output name)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // An empty problem is returned unchanged, since that is also how a validator
                // accepts a value.
                const std::string problem = identifierProblem(text);
                return problem.empty() ? problem : "is no name for a model in POV-Ray: " + problem;
            },
            "ID"));
}

void addUpOption(CLI::App& command, Settings& settings) {
    takeOneOf<UpAxis>(command.add_option("--up", settings.up, "-t 4: the model's up axis, y (default) or z (CAD, 3D printing, scans)"),
                      {{"y", UpAxis::Y}, {"z", UpAxis::Z}});
}

void addViewOption(CLI::App& command, Settings& settings, const std::string& help) {
    takeOneOf(command.add_option("--view", settings.view, help), kViews);
}

void addCameraOption(CLI::App& command, std::string& text) {
    command.add_option("--camera", text,
                       "-t 4: the camera at X,Y,Z looking at LX,LY,LZ (the model's coordinates), FOV degrees from the "
                       "picture's bottom to its top (default 31.9); the 3D view's \"Copy as command line\" gives it")
        ->type_name("X,Y,Z:LX,LY,LZ[:FOV]")
        ->check(CLI::Validator(
            [](const std::string& value) {
                // Only tests that the text can be read, and drops the camera it yields. The Y axis
                // is a placeholder, as --up may come later on the command line; withCamera reads
                // the text again with the chosen axis.
                return cameraFromText(value, UpAxis::Y) ? std::string()
                                                        : "takes X,Y,Z:LX,LY,LZ[:FOV], two different points and a field "
                                                          "of view between 0 and 180 degrees, not \"" + value + "\"";
            },
            ""));
}

// Call this after parsing, when settings.up is final. It works on a copy, so the caller's settings
// stay unchanged, and an empty text leaves the camera as it was, so that the view still decides.
Settings withCamera(const Settings& settings, const std::string& cameraText) {
    Settings result = settings;
    if (!cameraText.empty()) result.camera = cameraFromText(cameraText, settings.up);
    return result;
}

bool refuseNameForSeveral(const Settings& settings, const std::vector<std::string>& files) {
    // No name, or at most one file, passes silently. On refusal only the message is printed here;
    // ending the run with an exit status is left to the caller.
    if (settings.modelName.empty() || files.size() <= 1) return false;
    std::fprintf(stderr, "error: --name names one model; give it one file at a time\n");
    return true;
}

}  // namespace marlquin::cli
