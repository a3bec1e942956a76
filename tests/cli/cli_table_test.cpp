// marlquin-cli run as a process over a table of argument lists: the files each run leaves (every
// name in the folder, and the bytes of each output, against the same conversion done through the
// driver with the settings the arguments stand for), its exit status and what it says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/driver.h"
#include "tests/cli/cli_process.h"
#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using testing::CliResult;
using testing::JobFixture;
using testing::runCli;
using testing::runCliOnATerminal;
using testing::TempFolder;

// Five corners of which the fourth repeats the third's position, and a corner without a normal.
constexpr const char* kFigure =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\ng body\nusemtl skin\n"
    "f 1/1/1 2/2/1 3/2/1 4/2/1 5/1/1\nf 1/1/1 3/2/1 5/1/\n";
constexpr const char* kBroken = "v 1 2\n";  // a vertex with two numbers: the read ends in an error

// The sources every run starts from.
const std::map<std::string, std::string> kSources{
    {"a.obj", kFigure},        {"c.obj", kFigure},      {"Figure.low.obj", kFigure},
    {".hidden.obj", kFigure},  {"bad.obj", kBroken},    {"sub/b.obj", kFigure}};

// Every file under the folder, by its path relative to it, but the program's captured output.
std::set<std::string> filesIn(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (!entry.is_directory()) names.insert(std::filesystem::relative(entry.path(), folder.path()).string());
    names.erase("stdout.txt");
    names.erase("stderr.txt");
    return names;
}

std::vector<std::string> wroteLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        if (line.starts_with("wrote: ")) lines.push_back(line.substr(7));
    return lines;
}

// What one source gives: the files named, with the bytes the driver writes for these settings
// under the base of the first of them (for an export, the source is read and its mesh written
// under the target's name).
struct Conversion {
    std::string source;
    int16_t meshType = 1;
    bool keepDegenerates = false;
    std::vector<std::string> files;
    std::string exportedAs = {};
    bool obese = false;  // the obese-face scene of the source, beside it
};

std::map<std::string, std::string> referenceFiles(const Conversion& c) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("sub"));
    const std::string source = folder.write(c.source, kSources.at(c.source));
    for (const std::string& name : c.files) std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    const std::string base = c.obese ? folder.file(c.source.substr(0, c.source.find('.')))
                                     : folder.file(c.files.front().substr(0, c.files.front().rfind('.')));
    JobFixture f;
    f.run.MeshType = c.meshType;
    f.run.RemoveDegenerates = !c.keepDegenerates;
    const Entry read{source, base};
    f.run.CurrentAction = c.exportedAs.empty() && !c.obese ? kConvertAction : kImportAction;
    EXPECT_EQ(Execute_Procedure(f.job, std::span(&read, 1)), RunOutcome::Done);
    if (c.obese) {
        f.run.CurrentAction = kObeseAction;
        EXPECT_EQ(Execute_Procedure(f.job, std::vector<std::string>{}), RunOutcome::Done);
    }
    if (!c.exportedAs.empty()) {
        const Entry target{folder.file(c.exportedAs), base};
        f.run.CurrentAction = kExportAction;
        EXPECT_EQ(Execute_Procedure(f.job, std::span(&target, 1)), RunOutcome::Done);
    }
    std::map<std::string, std::string> files;
    for (const std::string& name : c.files) files[name] = folder.read(name);
    return files;
}

std::string shown(const std::string& name) { return name.find('/') == std::string::npos ? "./" + name : name; }

struct CliCase {
    const char* name;
    std::string arguments;
    int status;
    std::vector<Conversion> made;  // in the order their "wrote:" lines come
    // Files there before the run, which must be there after it with the same bytes.
    std::map<std::string, std::string> kept = {};
    // A text that standard error holds; empty: standard error is empty.
    std::string said = {};
    // A picture rendered by POV-Ray, listed after the files.
    struct Picture {
        std::string name;
        uint32_t width, height;
    };
    std::optional<Picture> picture = {};
    // Files there before the run that it replaces with what it makes.
    std::map<std::string, std::string> replaced = {};
};

uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = at; i < at + 4 && i < bytes.size(); ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

void PrintTo(const CliCase& c, std::ostream* out) { *out << "marlquin-cli " << c.arguments; }

class CliTable : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTable, WritesSaysAndExitsAsTheArgumentsAsk) {
    const CliCase& c = GetParam();
    if (c.picture && !povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    TempFolder folder;
    std::filesystem::create_directories(folder.file("sub"));
    for (const auto& [name, bytes] : kSources) folder.write(name, bytes);
    for (const auto& [name, bytes] : c.kept) folder.write(name, bytes);
    for (const auto& [name, bytes] : c.replaced) folder.write(name, bytes);

    CliResult r = runCli(folder, c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.said.empty()) EXPECT_EQ(r.err, "");
    else EXPECT_THAT(r.err, HasSubstr(c.said));

    std::set<std::string> expectedFiles;
    std::vector<std::string> expectedWrote;
    for (const auto& [name, bytes] : kSources) expectedFiles.insert(name);
    for (const auto& [name, bytes] : c.kept) {
        expectedFiles.insert(name);
        EXPECT_EQ(folder.read(name), bytes) << name;
    }
    for (const Conversion& made : c.made) {
        for (const auto& [name, bytes] : referenceFiles(made)) {
            expectedFiles.insert(name);
            expectedWrote.push_back(shown(name));
            EXPECT_EQ(folder.read(name), bytes) << name;
        }
    }
    if (c.picture) {
        const std::string picture = folder.read(c.picture->name);
        expectedFiles.insert(c.picture->name);
        expectedWrote.push_back(shown(c.picture->name));
        if (c.picture->name.ends_with(".jpg")) {
            EXPECT_TRUE(picture.starts_with("\xFF\xD8\xFF")) << c.picture->name;
        } else {
            EXPECT_TRUE(picture.starts_with("\x89PNG\r\n\x1a\n")) << c.picture->name;
            EXPECT_EQ(bigEndianAt(picture, 16), c.picture->width);
            EXPECT_EQ(bigEndianAt(picture, 20), c.picture->height);
        }
    }
    for (const auto& [name, bytes] : c.replaced) {
        EXPECT_TRUE(expectedFiles.contains(name)) << name << " is made by the run";
        EXPECT_NE(folder.read(name), bytes) << name;
    }
    EXPECT_EQ(filesIn(folder), expectedFiles);
    // A render lists the scene files it keeps beside the source, then its picture.
    EXPECT_EQ(wroteLines(r.out), expectedWrote);
}

// A file name's dialect and its output: the files named for one source.
Conversion made(std::string source, int16_t meshType, std::vector<std::string> files, bool keepDegenerates = false) {
    return {std::move(source), meshType, keepDegenerates, std::move(files)};
}
Conversion exported(int16_t meshType, std::string target, std::vector<std::string> files) {
    return {"a.obj", meshType, false, std::move(files), std::move(target)};
}

const std::vector<std::string> kPair{"a.inc", "a.pov"};
const std::vector<std::string> kCPair{"c.inc", "c.pov"};

const CliCase kCases[] = {
    // Dialects: the default, each with a writer, and those that write only the scene.
    {"DefaultDialectIsThePovRay37Mesh2", "convert -q a.obj", 0, {made("a.obj", 4, kPair)}},
    {"TriMap", "convert -q -t 0 a.obj", 0, {made("a.obj", 0, kPair)}},
    {"Mesh2", "convert -q --mesh-type 2 a.obj", 0, {made("a.obj", 2, kPair)}},
    {"PovRay37", "convert -q -t 4 a.obj", 0, {made("a.obj", 4, kPair)}},
    {"PcmWritesOnlyTheScene", "convert -q -t 3 a.obj", 0, {made("a.obj", 3, {"a.pov"})}},
    {"UnknownDialectWritesOnlyTheScene", "convert -q -t 7 a.obj", 0, {made("a.obj", 7, {"a.pov"})}},
    {"KeepDegenerates", "convert -q --keep-degenerates a.obj", 0, {made("a.obj", 4, kPair, true)}},
    {"KeepDegeneratesMesh2", "convert -q -t 2 --keep-degenerates a.obj", 0, {made("a.obj", 2, kPair, true)}},
    // Names and folders of the outputs.
    {"NameCutAtItsFirstDot", "convert -q Figure.low.obj", 0, {made("Figure.low.obj", 4, {"Figure.inc", "Figure.pov"})}},
    {"OutputsBesideASourceInAFolder", "convert -q sub/b.obj", 0, {made("sub/b.obj", 4, {"sub/b.inc", "sub/b.pov"})}},
    {"SeveralSources", "convert -q -t 2 a.obj c.obj", 0, {made("a.obj", 2, kPair), made("c.obj", 2, kCPair)}},
    // Warnings, and -q.
    {"WarnsOfTheMissingNormalWhenVerbose", "convert -v a.obj", 0, {made("a.obj", 4, kPair)}, {}, "Normal missing"},
    {"MissingNormalIsNoWarningOfConsequence", "convert a.obj", 0, {made("a.obj", 4, kPair)}},
    // Overwriting: refused without a terminal, allowed with -y.
    {"ExistingIncludeIsKeptWithoutATerminal", "convert -q a.obj", 3, {}, {{"a.inc", "keep me"}}, "-y"},
    {"ExistingSceneIsKeptWithoutATerminal", "convert -q -t 3 a.obj", 3, {}, {{"a.pov", "keep me"}}, "-y"},
    {"OverwriteReplacesExistingFiles", "convert -q -y a.obj", 0, {made("a.obj", 4, kPair)}, {{"c.inc", "other"}}, {},
     {}, {{"a.inc", "old"}, {"a.pov", "old"}}},
    // An entry's files are one unit: a refused scene keeps the new include from its place too.
    {"ExistingSceneKeepsTheWholeEntry", "convert -q a.obj", 3, {}, {{"a.pov", "keep me"}}, "./a.pov exists; use -y"},
    {"RefusedEntryDoesNotStopTheOthers", "convert -q c.obj a.obj", 3, {made("a.obj", 4, kPair)}, {{"c.pov", "keep me"}},
     "use -y"},
    {"OverwriteLongForm", "convert -q --overwrite -t 2 a.obj", 0, {made("a.obj", 2, kPair)}},
    // Several files at once: each is its own run, and a failure among them fails the command.
    {"ParallelRunWithAFailure", "convert -q -j 2 a.obj bad.obj c.obj", 1, {made("a.obj", 4, kPair), made("c.obj", 4, kCPair)},
     {}, "bad.obj"},
    {"ParallelRunWithARefusedOverwrite", "convert -q -j 3 -t 2 a.obj c.obj", 3, {made("a.obj", 2, kPair)},
     {{"c.inc", "keep me"}}, "-y"},
    {"ParallelDialectWithoutInclude", "convert -q -j 2 -t 3 a.obj c.obj", 0,
     {made("a.obj", 3, {"a.pov"}), made("c.obj", 3, {"c.pov"})}},
    {"ParallelKeepDegenerates", "convert -q -j 2 --keep-degenerates a.obj c.obj", 0,
     {made("a.obj", 4, kPair, true), made("c.obj", 4, kCPair, true)}},
    {"JobsAtTheirLimits", "convert -q -j 256 --threads 1024 a.obj c.obj", 0, {made("a.obj", 4, kPair), made("c.obj", 4, kCPair)}},
    {"ErrorReport", "convert -q bad.obj", 1, {}, {}, "error: ./bad.obj:1: vertex statement needs 3 numbers"},
    {"ErrorReportWhenVerbose", "convert -v bad.obj", 1, {}, {}, "An unexpected error was encountered while Reading .OBJ file"},
    {"QuietAndVerboseExcludeEachOther", "convert -q -v a.obj", 2, {}, {}, "--verbose"},
    // Every source is tried, one after the other as at once.
    {"SerialRunWithAFailure", "convert -q a.obj bad.obj c.obj", 1, {made("a.obj", 4, kPair), made("c.obj", 4, kCPair)}, {},
     "bad.obj"},
    // Where the outputs go: -o puts them into a folder that exists, under their own names.
    {"OutDir", "convert -q -t 2 -o sub a.obj c.obj", 0,
     {made("a.obj", 2, {"sub/a.inc", "sub/a.pov"}), made("c.obj", 2, {"sub/c.inc", "sub/c.pov"})}},
    {"OutDirWithJobs", "convert -q -j 2 --out-dir sub --keep-degenerates Figure.low.obj c.obj", 0,
     {made("Figure.low.obj", 4, {"sub/Figure.inc", "sub/Figure.pov"}, true), made("c.obj", 4, {"sub/c.inc", "sub/c.pov"}, true)}},
    {"OutDirBesideItsSource", "convert -q -o sub sub/b.obj", 0, {made("sub/b.obj", 4, {"sub/b.inc", "sub/b.pov"})}},
    {"OutDirThatDoesNotExistIsMade", "convert -q -o made a.obj", 0, {made("a.obj", 4, {"made/a.inc", "made/a.pov"})}},
    {"OutDirWhoseParentDoesNotExist", "convert -q -o nowhere/made a.obj", 2, {}, {},
     "error: -o nowhere/made: the folder nowhere above it does not exist"},
    {"RenderIntoAFolderThatIsMade", "render -q --size 8x6 -o made/ a.obj", 0, {}, {}, {}, {{"made/a.png", 8, 6}}},
    {"RenderIntoAPictureWhoseFolderIsMade", "render -q --size 8x6 -o made/pic.png a.obj", 0, {}, {}, {}, {{"made/pic.png", 8, 6}}},
    {"RenderWhosePictureFolderHasNoParent", "render -q -o nowhere/made/pic.png a.obj", 2, {}, {},
     "error: -o nowhere/made: the folder nowhere above it does not exist"},
    {"OutDirThatIsAFile", "convert -q -o a.obj c.obj", 2, {}, {}, "a.obj"},
    // Sources whose outputs would clash, or that have no output name, write nothing.
    {"SameSourceTwice", "convert -q -y a.obj a.obj", 2, {}, {}, "would both write"},
    {"SameNameUpToTheFirstDot", "convert -q -y -j 2 -o sub Figure.low.obj sub/Figure.obj", 2, {}, {}, "would both write"},
    {"ClashInOneFolderOnly", "convert -q -y -o sub a.obj sub/a.obj", 2, {}, {}, "would both write"},
    {"SourceWithoutAName", "convert -q -y .hidden.obj", 1, {}, {}, "begins with a dot"},
    {"QuietLongForm", "convert --quiet a.obj", 0, {made("a.obj", 4, kPair)}},
    // Export and the obese scene.
    {"ExportInTheDefaultDialect", "export -q --from a.obj one.obj", 0, {exported(4, "one.obj", {"one.inc", "one.pov"})}},
    {"ExportMesh2", "export -q -t 2 --from a.obj one.obj", 0, {exported(2, "one.obj", {"one.inc", "one.pov"})}},
    {"ExportTriMapWritesOnlyTheScene", "export -q -t 0 --from a.obj one.obj", 0, {exported(0, "one.obj", {"one.pov"})}},
    {"ObeseScene", "obese -q a.obj", 0, {{"a.obj", 1, false, {"Obese.pov"}, {}, true}}},
    {"ObeseSceneWithTheDegenerates", "obese -q --keep-degenerates sub/b.obj", 0,
     {{"sub/b.obj", 1, true, {"sub/Obese.pov"}, {}, true}}},
    {"ObeseSceneOfABrokenSource", "obese -q bad.obj", 1, {}, {}, "bad.obj"},
    {"ExportOfABrokenSourceWritesNothing", "export -q --from bad.obj one.obj", 1, {}, {}, "bad.obj"},
    // Render: a picture of the asked size, and the scene kept only with --beside, in the dialect of
    // POV-Ray 3.7 unless -t names another.
    {"RenderBesideTheSource", "render -q --size 32x24 a.obj", 0, {}, {}, {}, {{"a.png", 32, 24}}},
    {"RenderToTheNamedPicture", "render -q --size 10X8 -o sub/pic.png a.obj", 0, {}, {}, {}, {{"sub/pic.png", 10, 8}}},
    {"RenderAtTheSizeLimit", "render -q --size 16384x1 a.obj", 0, {}, {}, {}, {{"a.png", 16384, 1}}},
    {"RenderKeepsTheSceneInTheDefaultDialect", "render -q --beside --size 8x6 a.obj", 0, {made("a.obj", 4, kPair)}, {}, {},
     {{"a.png", 8, 6}}},
    {"RenderKeepsTheSceneWithTheDegenerates", "render -q --beside --keep-degenerates --size 8x6 a.obj", 0,
     {made("a.obj", 4, kPair, true)}, {}, {}, {{"a.png", 8, 6}}},
    {"RenderOfAnUnofficialDialectFails", "render -q --beside -t 2 --size 8x6 a.obj", 1, {made("a.obj", 2, kPair)}, {}, "-t 4"},
    {"RenderWithoutSceneWritesNothing", "render -q -t 3 --size 8x6 a.obj", 1, {}, {}, "error: "},
    {"RenderKeepsAnExistingPicture", "render -q --size 8x6 a.obj", 3, {}, {{"a.png", "precious"}}, "./a.png exists; use -y"},
    {"RenderReplacesAPictureWithY", "render -q -y --size 8x6 a.obj", 0, {}, {}, {}, {{"a.png", 8, 6}}, {{"a.png", "old"}}},
    {"RenderIntoAFolder", "render -q --size 8x6 -o sub a.obj", 0, {}, {}, {}, {{"sub/a.png", 8, 6}}},
    {"RenderJpegByItsExtension", "render -q --size 8x6 -o sub/a.jpg a.obj", 0, {}, {}, {}, {{"sub/a.jpg", 8, 6}}},
    {"RenderRefusesAFormatItCannotWrite", "render -q -o a.gif a.obj", 2, {}, {}, "a.gif"},
    // Bad usage: nothing is written.
    {"NoSubcommand", "", 2, {}, {}, "subcommand"},
    {"UnknownSubcommand", "frobnicate a.obj", 2, {}, {}, "subcommand"},
    {"ConvertWithoutFiles", "convert -q", 2, {}, {}, "FILE.obj"},
    {"DialectOutOfItsType", "convert -t 99999 a.obj", 2, {}, {}, "--mesh-type"},
    {"NoJobs", "convert -j 0 a.obj c.obj", 2, {}, {}, "--jobs"},
    {"TooManyJobs", "convert -j 257 a.obj c.obj", 2, {}, {}, "--jobs"},
    {"NoThreads", "convert --threads 0 a.obj", 2, {}, {}, "--threads"},
    {"TooManyThreads", "convert --threads 1025 a.obj", 2, {}, {}, "--threads"},
    {"InfoWritesNoDialect", "info -t 2 a.obj", 2, {}, {}, "-t"},
    {"ExportWithoutSource", "export -q one.obj", 2, {}, {}, "--from"},
    {"NoTimeLimit", "render --time-limit 0 a.obj", 2, {}, {}, "--time-limit"},
    {"NegativeTimeLimit", "render --time-limit -5 a.obj", 2, {}, {}, "--time-limit"},
    {"SizeWithoutHeight", "render --size 12 a.obj", 2, {}, {}, "--size"},
    {"SizeWithTrailingText", "render --size 12x10x a.obj", 2, {}, {}, "--size"},
    {"SizeWithAnotherSeparator", "render --size 12*10 a.obj", 2, {}, {}, "--size"},
    {"SizeOfNoWidth", "render --size 0x10 a.obj", 2, {}, {}, "--size"},
    {"SizeOverItsLimit", "render --size 16385x1 a.obj", 2, {}, {}, "--size"},
    {"HeightOverItsLimit", "render --size 1x16385 a.obj", 2, {}, {}, "--size"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CliTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CliCase>& param) { return param.param.name; });

TEST(CliInfo, StatisticsFollowTheDegenerateSetting) {
    TempFolder folder;
    folder.write("a.obj", kFigure);
    const std::string common =
        "file: ./a.obj\nlines: 12\nvertices: 5\nnormals in the file: 1\ncorners without a normal: 1\n"
        "texture coordinates: 2\nfaces: 2\ntriangles: %\ngroups: 1\nmaterials: 1\n"
        "textures: 0 named, 0 found, 0 missing\nrepeated corners removed: %\nbounds: x 0 to 1, y 0 to 1, z 0 to 0\n";
    auto stats = [&](char triangles, char degenerates) {
        std::string text = common;
        text[text.find('%')] = triangles;
        text[text.find('%')] = degenerates;
        return text;
    };
    CliResult removed = runCli(folder, "info -q a.obj");
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, stats('3', '1'));
    CliResult kept = runCli(folder, "info -q --keep-degenerates a.obj");
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.out, stats('4', '0'));
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"a.obj"}));
}

// The overwrite question on a terminal: a reply that begins with y or Y overwrites; anything else,
// an empty line or the end of the input keeps the files and ends the run as cancelled.
TEST(CliOverwriteQuestion, RepliesOnATerminal) {
    struct Reply {
        std::string typed;
        bool overwrites;
    } replies[] = {{"y\n", true}, {"Y\n", true}, {"yes\n", true}, {"n\n", false}, {"\n", false}, {"x y\n", false},
                   {"\x04", false}};  // Ctrl-D: the input ends
    for (const Reply& reply : replies) {
        SCOPED_TRACE("typed \"" + reply.typed + "\"");
        TempFolder folder;
        folder.write("a.obj", kFigure);
        folder.write("a.inc", "keep me");
        CliResult r = runCliOnATerminal(folder, "convert -q -t 2 a.obj", reply.typed);
        EXPECT_THAT(r.err, HasSubstr("already exists. Overwrite files? [y/N] "));
        if (reply.overwrites) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(folder.read("a.inc"), referenceFiles(made("a.obj", 2, kPair)).at("a.inc"));
            EXPECT_TRUE(folder.exists("a.pov"));
        } else {
            EXPECT_EQ(r.status, 3) << r.err;
            EXPECT_EQ(folder.read("a.inc"), "keep me");
            EXPECT_FALSE(folder.exists("a.pov"));
        }
    }
}

}  // namespace
}  // namespace marlquin
