// marlquin-cli info: the statistics of OBJ files, as labelled lines or one JSON object a file.
#include <cmath>
#include <cstdio>

#include "cli/verb_options.h"
#include "cli/verbs.h"
#include "numbers/to_text.h"

namespace marlquin::cli {

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
};

// The fields are filled by position in statisticsOf, and most are neighbouring integers.
// Reordering them here without reordering the list there would still compile and print numbers
// under the wrong labels.
struct Statistics {
    std::string file;
    int32_t lines, vertices, normals, textureCoordinates, faces, triangles, groups, materials;
    int32_t degenerateCorners, cornersWithoutNormal;
    int texturesNamed, texturesFound;
    double min[3], max[3];
};

// Gathers the counts of the session's latest import, partly from the mesh store and partly from
// the run state. The result holds copies, but the call itself must come after a successful import
// and before the next one replaces those values.
Statistics statisticsOf(const std::string& path, const Session& session) {
    const MeshStore& s = session.store();
    const RunState& run = session.state();
    return {path,
            run.LineTotal,
            s.VertexCount(),
            s.NormalCount(),
            s.UVCount(),
            s.FaceCount(),
            s.TriangleCount(),
            s.GroupCount(),
            s.MaterialCount(),
            run.DegenerateCount,
            run.MissingNormalCount,
            s.Library.imagesNamed(),
            s.Library.imagesFound(),
            {s.BoundsMinX, s.BoundsMinY, s.BoundsMinZ},
            {s.BoundsMaxX, s.BoundsMaxY, s.BoundsMaxZ}};
}

void printText(const Statistics& s) {
    std::printf("file: %s\nlines: %d\nvertices: %d\nnormals in the file: %d\ncorners without a normal: %d\n",
                s.file.c_str(), s.lines, s.vertices, s.normals, s.cornersWithoutNormal);
    std::printf("texture coordinates: %d\nfaces: %d\ntriangles: %d\ngroups: %d\nmaterials: %d\n", s.textureCoordinates,
                s.faces, s.triangles, s.groups, s.materials);
    // The missing count is derived rather than stored: 5 textures named and 3 found print as 2
    // missing. printJson derives it the same way.
    std::printf("textures: %d named, %d found, %d missing\nrepeated corners removed: %d\n", s.texturesNamed,
                s.texturesFound, s.texturesNamed - s.texturesFound, s.degenerateCorners);
    std::printf("bounds: x %s to %s, y %s to %s, z %s to %s\n", bareNumber(s.min[0]).c_str(), bareNumber(s.max[0]).c_str(),
                bareNumber(s.min[1]).c_str(), bareNumber(s.max[1]).c_str(), bareNumber(s.min[2]).c_str(),
                bareNumber(s.max[2]).c_str());
}

// A JSON string of the text, its quotes and backslashes escaped and its control characters as \u.
std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    // The text is handled byte by byte, and bytes from 0x80 up pass through unchanged, so a UTF-8
    // file name keeps its characters. The cast to unsigned matters for this: where char is signed,
    // those bytes are negative and would otherwise count as control characters.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.append(1, '\\').append(1, c);
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// JSON has no notation for infinity or NaN, so a bound that is not finite is written as null,
// which keeps the line parseable.
std::string jsonNumber(double value) { return std::isfinite(value) ? bareNumber(value) : "null"; }

// One line, the keys as the manual page documents them.
void printJson(const Statistics& s) {
    // The object is built by three calls and only the last ends the line, so nothing else may
    // print to standard output between them. The temporary strings behind c_str() live until their
    // own printf returns.
    std::printf("{\"file\": %s, \"lines\": %d, \"vertices\": %d, \"normals\": %d, \"corners_without_normal\": %d, "
                "\"texture_coordinates\": %d, \"faces\": %d, \"triangles\": %d, \"groups\": %d, \"materials\": %d, ",
                jsonString(s.file).c_str(), s.lines, s.vertices, s.normals, s.cornersWithoutNormal, s.textureCoordinates,
                s.faces, s.triangles, s.groups, s.materials);
    std::printf("\"textures\": {\"named\": %d, \"found\": %d, \"missing\": %d}, \"repeated_corners_removed\": %d, ",
                s.texturesNamed, s.texturesFound, s.texturesNamed - s.texturesFound, s.degenerateCorners);
    std::printf("\"bounds\": {\"x\": [%s, %s], \"y\": [%s, %s], \"z\": [%s, %s]}}\n", jsonNumber(s.min[0]).c_str(),
                jsonNumber(s.max[0]).c_str(), jsonNumber(s.min[1]).c_str(), jsonNumber(s.max[1]).c_str(),
                jsonNumber(s.min[2]).c_str(), jsonNumber(s.max[2]).c_str());
}

// Every file is read, as convert tries every source: one that fails is reported and the others
// still print their statistics.
int runInfo(const Settings& settings, const std::vector<std::string>& files, bool json) {
    // The session is reused for every file, so each file's statistics are taken and printed before
    // the next import begins.
    Session session(settings);
    bool first = true;
    int status = kDone;  // an error report outweighs a cancel
    for (const std::string& path : sourcePaths(files)) {
        const RunOutcome outcome = session.run(kImportAction, {path});
        if (outcome != RunOutcome::Done) {
            // Once an error report is recorded it stays: an error followed by a cancel still
            // returns the error, while a cancel followed by an error becomes the error. A later
            // success does not reset the status, since only failures reach this line.
            if (status != kErrorReport) status = exitStatusOf(outcome);
            continue;
        }
        const Statistics statistics = statisticsOf(path, session);
        if (json) {
            printJson(statistics);
        } else {
            // The blank line separates two reports, so it depends on an earlier file having been
            // printed, not on its place in the list. If the first file fails, the second still
            // starts without a blank line. JSON output needs none, as each object ends its own
            // line.
            if (!first) std::printf("\n");
            printText(statistics);
        }
        first = false;
    }
    return status;
}

}  // namespace

// CLI11 writes into the options while parsing, after this function has returned, so they are
// shared with the returned lambda, which reads them when the verb runs.
VerbRun defineInfo(CLI::App& command, Settings& settings) {
    auto options = std::make_shared<InfoOptions>();
    command.add_option("FILE.obj", options->files, "OBJ files to read")->required();
    command.add_flag("--json", options->json, "Print one JSON object a file, on a line of its own, for scripts (jq reads them)");
    addCommonOptions(command, settings, Command::Reads);
    return [options](const Settings& parsed) { return runInfo(parsed, options->files, options->json); };
}

}  // namespace marlquin::cli
