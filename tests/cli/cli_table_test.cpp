// marlquin-cli run as a process over a table of argument lists: the files each run leaves (every
// name in the folder, and the bytes of each output, against the same conversion done through the
// driver with the settings the arguments stand for), its exit status and what it says.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "app/core/driver.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using testing::JobFixture;
using testing::TempFolder;

// Five corners of which the fourth repeats the third's position, and a corner without a normal.
constexpr const char* kFigure =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\ng body\nusemtl skin\n"
    "f 1/1/1 2/2/1 3/2/1 4/2/1 5/1/1\nf 1/1/1 3/2/1 5/1/\n";
constexpr const char* kBroken = "v 1 2\n";  // a vertex with two numbers: the read ends in an error

// The sources every run starts from.
const std::map<std::string, std::string> kSources{
    {"a.obj", kFigure}, {"c.obj", kFigure}, {"Figure.low.obj", kFigure}, {"bad.obj", kBroken}, {"sub/b.obj", kFigure}};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> splitArguments(const std::string& arguments) {
    std::istringstream words(arguments);
    std::vector<std::string> list;
    for (std::string word; words >> word;) list.push_back(word);
    return list;
}

// Runs the program in the folder with its output and errors in files there. Standard input is
// /dev/null, or a terminal on which the typed text waits when typed is given.
Result runCli(const TempFolder& folder, const std::string& arguments, std::optional<std::string> typed = {}) {
    std::vector<std::string> words = splitArguments(arguments);
    std::vector<char*> argv{const_cast<char*>(MARLQUIN_CLI)};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = folder.file(".stdout"), err = folder.file(".stderr");

    int terminal = -1, terminalSide = -1;
    if (typed && ::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) return {};
    pid_t child = ::fork();
    if (child == 0) {
        if (typed) ::close(terminal);  // else the program would hold its own input open
        const int input = typed ? terminalSide : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(input, 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 2);
        if (typed) ::close(terminalSide);
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::execv(MARLQUIN_CLI, argv.data());
        ::_exit(127);
    }
    if (typed) {
        ::close(terminalSide);
        (void)!::write(terminal, typed->data(), typed->size());
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    if (terminal >= 0) ::close(terminal);
    Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read(".stdout"), folder.read(".stderr")};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

// Every file under the folder, by its path relative to it.
std::set<std::string> filesIn(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (!entry.is_directory()) names.insert(std::filesystem::relative(entry.path(), folder.path()).string());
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
// (for an export, the source is read and its mesh written under the target's name).
struct Conversion {
    std::string source;
    int16_t meshType = 1;
    bool keepDegenerates = false;
    std::vector<std::string> files;
    std::string exportedAs = {};
};

std::map<std::string, std::string> referenceFiles(const Conversion& c) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("sub"));
    const std::string source = folder.write(c.source, kSources.at(c.source));
    JobFixture f;
    f.run.MeshType = c.meshType;
    f.run.RemoveDegenerates = !c.keepDegenerates;
    f.run.CurrentAction = c.exportedAs.empty() ? kConvertAction : kImportAction;
    EXPECT_EQ(Execute_Procedure(f.job, std::vector<std::string>{source}), RunOutcome::Done);
    if (!c.exportedAs.empty()) {
        f.run.CurrentAction = kExportAction;
        EXPECT_EQ(Execute_Procedure(f.job, std::vector<std::string>{folder.file(c.exportedAs)}), RunOutcome::Done);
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

    Result r = runCli(folder, c.arguments);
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
        const std::string png = folder.read(c.picture->name);
        expectedFiles.insert(c.picture->name);
        expectedWrote.push_back(shown(c.picture->name));
        EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n")) << c.picture->name;
        EXPECT_EQ(bigEndianAt(png, 16), c.picture->width);
        EXPECT_EQ(bigEndianAt(png, 20), c.picture->height);
    }
    EXPECT_EQ(filesIn(folder), expectedFiles);
    const std::vector<std::string> wrote = wroteLines(r.out);
    if (!c.arguments.starts_with("render")) {
        EXPECT_EQ(wrote, expectedWrote);
        return;
    }
    // A render names its picture last; whether it lists the scene it keeps is its own choice.
    for (const std::string& name : wrote) EXPECT_THAT(expectedWrote, ::testing::Contains(name));
    if (c.picture) EXPECT_FALSE(wrote.empty() || wrote.back() != shown(c.picture->name)) << r.out;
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
    {"DefaultDialectIsTheUvPovMesh", "convert -q a.obj", 0, {made("a.obj", 1, kPair)}},
    {"TriMap", "convert -q -t 0 a.obj", 0, {made("a.obj", 0, kPair)}},
    {"Mesh2", "convert -q --mesh-type 2 a.obj", 0, {made("a.obj", 2, kPair)}},
    {"PovRay37", "convert -q -t 4 a.obj", 0, {made("a.obj", 4, kPair)}},
    {"PcmWritesOnlyTheScene", "convert -q -t 3 a.obj", 0, {made("a.obj", 3, {"a.pov"})}},
    {"UnknownDialectWritesOnlyTheScene", "convert -q -t 7 a.obj", 0, {made("a.obj", 7, {"a.pov"})}},
    {"KeepDegenerates", "convert -q --keep-degenerates a.obj", 0, {made("a.obj", 1, kPair, true)}},
    {"KeepDegeneratesMesh2", "convert -q -t 2 --keep-degenerates a.obj", 0, {made("a.obj", 2, kPair, true)}},
    // Names and folders of the outputs.
    {"NameCutAtItsFirstDot", "convert -q Figure.low.obj", 0, {made("Figure.low.obj", 1, {"Figure.inc", "Figure.pov"})}},
    {"OutputsBesideASourceInAFolder", "convert -q sub/b.obj", 0, {made("sub/b.obj", 1, {"sub/b.inc", "sub/b.pov"})}},
    {"SeveralSources", "convert -q -t 2 a.obj c.obj", 0, {made("a.obj", 2, kPair), made("c.obj", 2, kCPair)}},
    // Warnings, and -q.
    {"WarnsOfTheMissingNormal", "convert a.obj", 0, {made("a.obj", 1, kPair)}, {}, "Normal missing"},
    // Overwriting: refused without a terminal, allowed with -y.
    {"ExistingIncludeIsKeptWithoutATerminal", "convert -q a.obj", 3, {}, {{"a.inc", "keep me"}}, "-y"},
    {"ExistingSceneIsKeptWithoutATerminal", "convert -q -t 3 a.obj", 3, {}, {{"a.pov", "keep me"}}, "-y"},
    {"OverwriteReplacesExistingFiles", "convert -q -y a.obj", 0, {made("a.obj", 1, kPair)}, {{"c.inc", "other"}}},
    {"OverwriteLongForm", "convert -q --overwrite -t 2 a.obj", 0, {made("a.obj", 2, kPair)}},
    // Several files at once: each is its own run, and a failure among them fails the command.
    {"ParallelRunWithAFailure", "convert -q -j 2 a.obj bad.obj c.obj", 1, {made("a.obj", 1, kPair), made("c.obj", 1, kCPair)},
     {}, "bad.obj"},
    {"ParallelRunWithARefusedOverwrite", "convert -q -j 3 -t 2 a.obj c.obj", 3, {made("a.obj", 2, kPair)},
     {{"c.inc", "keep me"}}, "-y"},
    {"ParallelDialectWithoutInclude", "convert -q -j 2 -t 3 a.obj c.obj", 0,
     {made("a.obj", 3, {"a.pov"}), made("c.obj", 3, {"c.pov"})}},
    {"ParallelKeepDegenerates", "convert -q -j 2 --keep-degenerates a.obj c.obj", 0,
     {made("a.obj", 1, kPair, true), made("c.obj", 1, kCPair, true)}},
    {"JobsAtTheirLimits", "convert -q -j 256 --threads 1024 a.obj c.obj", 0, {made("a.obj", 1, kPair), made("c.obj", 1, kCPair)}},
    {"ErrorReport", "convert -q bad.obj", 1, {}, {}, "error: An unexpected error was encountered while Reading .OBJ file"},
    // Export and the obese scene.
    {"ExportInTheDefaultDialect", "export -q --from a.obj one.obj", 0, {exported(1, "one.obj", {"one.inc", "one.pov"})}},
    {"ExportMesh2", "export -q -t 2 --from a.obj one.obj", 0, {exported(2, "one.obj", {"one.inc", "one.pov"})}},
    {"ExportTriMapWritesOnlyTheScene", "export -q -t 0 --from a.obj one.obj", 0, {exported(0, "one.obj", {"one.pov"})}},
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
        "file: ./a.obj\nlines: 12\nvertices: 5\nnormals: 1\nuvs: 2\nfaces: 2\ntriangles: %\ngroups: 1\nmaterials: 1\n"
        "degenerate-corners: %\nmissing-normals: 1\nbounds: 0 0 0 1 1 0\n";
    auto stats = [&](char triangles, char degenerates) {
        std::string text = common;
        text[text.find('%')] = triangles;
        text[text.find('%')] = degenerates;
        return text;
    };
    Result removed = runCli(folder, "info -q a.obj");
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, stats('3', '1'));
    Result kept = runCli(folder, "info -q --keep-degenerates a.obj");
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
        Result r = runCli(folder, "convert -q -t 2 a.obj", reply.typed);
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
