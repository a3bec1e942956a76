// The command line's options for what the window's Tools menu does to a mesh: each verb that
// reads a file applies them before it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::runCli;
using testing::TempFolder;

// Moves on by one character after each find, so overlapping occurrences count too: "aa" is found
// twice in "aaa". An empty text to look for would count one more than the length of the text.
std::size_t countOf(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A fold of two triangles, the first with a corner whose normal reference is missing, the second
// without normals.
constexpr const char* kFold = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2// 3//1\nf 1 4 2\n";

// The numbers follow from kFold. As read, neither triangle has three normals, so 0 are smooth.
// --fix-normals completes the second alone, giving 1; --fix-normal-references completes both,
// giving 2, and adding --fix-normals in either order keeps it at 2.
TEST(CliNormalRepair, ConvertAndExportWriteTheNormalsTheyGive) {
    TempFolder folder;
    folder.write("fold.obj", kFold);
    const struct {
        const char* arguments;
        const char* include;
        std::size_t smooth;  // triangles written with normals
    } cases[] = {
        {"convert -t 1 -q -y fold.obj", "fold.inc", 0},
        {"convert -t 1 -q -y --fix-normals fold.obj", "fold.inc", 1},  // the first lacks one still
        {"convert -t 1 -q -y --fix-normal-references fold.obj", "fold.inc", 2},
        {"convert -t 1 -q -y fold.obj --fix-normal-references --fix-normals", "fold.inc", 2},
        {"export -t 1 -q -y --from fold.obj --fix-normal-references copy.obj", "copy.inc", 2},
        {"convert -t 0 -q -y --fix-normals=100 --fix-normal-references fold.obj", "fold.inc", 2},
    };
    for (const auto& c : cases) {
        const auto result = runCli(folder, c.arguments);
        // Leaves the whole test at the first failed run: the convert cases share fold.inc, so
        // going on would count the triangles an earlier case wrote.
        ASSERT_EQ(result.status, 0) << c.arguments << "\n" << result.err;
        EXPECT_EQ(countOf(folder.read(c.include), "smooth_triangle{"), c.smooth) << c.arguments;
    }
    // Status 2 is the refusal of the command line itself. The value 100 passes above while 181 and
    // -1 do not, and obese refuses even the bare option that convert takes.
    for (const char* arguments : {"convert --fix-normals 181 fold.obj", "convert --fix-normals=-1 fold.obj",
                                  "obese --fix-normals fold.obj"})
        EXPECT_EQ(runCli(folder, arguments).status, 2) << arguments;
}

// One run gives each list its own number of places, so a mix-up between them shows: at 2 places
// 0.123456 becomes 0.12 and 1.987654 becomes 1.99, at 3 places 0.57735 becomes 0.577, at 1 place
// 0.33333 and 0.66666 become 0.3 and 0.7. The z values change sign on the way to POV-Ray, and
// trailing zeros are dropped, so -2.00004 is written as 2.
TEST(CliRounding, EachListWrittenToItsPlaces) {
    TempFolder folder;
    const char* text = "v 0.123456 1.987654 -2.00004\nv 1 0 0\nv 0 1 0\nvt 0.33333 0.66666\nvn 0.57735 0.57735 0.57735\n"
                       "f 1/1/1 2/1/1 3/1/1\n";
    // The same mesh serves as the single model and as both animation frames, so one set of
    // expected strings fits both verbs.
    for (const char* name : {"r.obj", "w_1.obj", "w_2.obj"}) folder.write(name, text);
    const struct {
        const char* verb;
        const char* include;
        const char* scene;
    } cases[] = {
        {"convert r.obj", "r.inc", "r.pov"},
        {"animate w_1.obj w_2.obj", "w_frames/w_2.inc", "w.pov"},
    };
    for (const auto& c : cases) {
        const auto result = runCli(folder, std::string(c.verb) + " -q -y -t 1 --round-vertices 2 --round-normals 3 --round-uvs 1");
        ASSERT_EQ(result.status, 0) << c.verb << "\n" << result.err;
        EXPECT_THAT(folder.read(c.include), HasSubstr("smooth_triangle{<0.12,1.99,2> <0.577,0.577,-0.577>,")) << c.verb;
        EXPECT_THAT(folder.read(c.include), HasSubstr("uv_vectors <0.3,0.7>")) << c.verb;
        // 1.987654 is the largest y of the mesh, so it would turn up here if the scene gave an
        // extent unrounded.
        EXPECT_THAT(folder.read(c.scene), Not(HasSubstr("1.987654"))) << c.verb;
    }
    for (const char* arguments : {"convert --round-vertices 16 r.obj", "convert --round-uvs -1 r.obj", "obese --round-normals 2 r.obj"})
        EXPECT_EQ(runCli(folder, arguments).status, 2) << arguments;
}

namespace fs = std::filesystem;

// --stats on each verb that writes a mesh include: the include's statistics (under the model's
// name) and the scene's extents, each where the choice puts them; the choice's errors.
TEST(CliStatistics, EachVerbWritesThemWhereAsked) {
    TempFolder folder;
    folder.write("f.obj", kFold);
    folder.write("w_1.obj", kFold);
    folder.write("w_2.obj", kFold);
    fs::create_directories(folder.file("bin"));
    folder.write("bin/povray", "#!/bin/sh\nexit 0\n");  // renders nothing: render's files beside the source are what counts
    // The shell script has to be executable to be run as a program from PATH.
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    const std::string fakePovRay = "PATH=" + folder.file("bin") + ":/usr/bin:/bin";
    const struct {
        const char* arguments;
        int status;
        const char* include;
        const char* scene;
        const char* statistic;  // declared by the include when asked
        bool inMesh, inScene;
    } cases[] = {
        {"convert -q -y -t 1 f.obj", 0, "f.inc", "f.pov", "#declare f_area = 1;", false, true},
        {"convert -q -y -t 1 --stats scene f.obj", 0, "f.inc", "f.pov", "#declare f_area = 1;", false, true},
        {"convert -q -y -t 0 --stats mesh f.obj", 0, "f.inc", "f.pov", "#declare f_area = 1;", true, false},
        {"convert -q -y -t 2 --stats BOTH f.obj", 0, "f.inc", "f.pov", "#declare f_triangles = 2;", true, true},
        {"convert -q -y -t 2 --stats none f.obj", 0, "f.inc", "f.pov", "#declare f_area = 1;", false, false},
        {"export -q -y -t 1 --from f.obj --stats both g.obj", 0, "g.inc", "g.pov", "#declare g_faces = 2;", true, true},
        {"render -q -y -t 2 --beside --stats mesh f.obj", 1, "f.inc", "f.pov", "#declare f_vertices = 4;", true, false},
        {"animate -q -y -t 1 --stats mesh -o anim w_1.obj w_2.obj", 0, "anim/w_frames/w_2.inc", "anim/w.pov",
         "#declare w_groups = 0;", true, false},
        {"convert -q -y --stats mesh f.obj", 0, "f.inc", "f.pov", "#declare f_size = < 1, 1, 1>;", true, false},
    };
    for (const auto& c : cases) {
        // Most cases write the same f.inc, so the one left by the case before must not answer for
        // this one.
        fs::remove(folder.file(c.include));
        const auto result = runCli(folder, c.arguments, fakePovRay);
        ASSERT_EQ(result.status, c.status) << c.arguments << "\n" << result.err;
        // Comparing the search's outcome with the flag checks presence and absence alike. The line
        // end in the searched text also pins the include's CR LF endings.
        EXPECT_EQ(folder.read(c.include).find(std::string(c.statistic) + "\r\n") != std::string::npos, c.inMesh)
            << c.arguments << "\n" << folder.read(c.include);
        EXPECT_EQ(folder.read(c.scene).find("#declare MarlquinmaxX = ") != std::string::npos, c.inScene) << c.arguments;
    }
    const struct {
        const char* arguments;
        const char* err;
    } refusals[] = {
        {"convert --stats all f.obj", "--stats: takes scene|mesh|both|none, not \"all\""},
        {"render --stats '' f.obj", "--stats: takes scene|mesh|both|none, not \"\""},
        {"convert f.obj --stats", "--stats"},
        {"info --stats mesh f.obj", "--stats"},
        {"obese --stats mesh f.obj", "--stats"},
    };
    // The shell turns '' into an empty argument, so that case tests an empty value, while the one
    // ending in --stats tests a value left out.
    for (const auto& r : refusals) {
        const auto result = runCli(folder, r.arguments);
        EXPECT_EQ(result.status, 2) << r.arguments;
        EXPECT_THAT(result.err, HasSubstr(r.err)) << r.arguments;
    }
}

// The OBJ file written back reads as its source: in every dialect the files converted from it,
// in another folder, are those converted from the source byte for byte. The source's folder is
// copied first, so that both are converted beside themselves and name their images alike.
class CliObjRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CliObjRoundTrip, ConvertsAsItsSourceDoes) {
    const fs::path source = GetParam();
    // The example models are listed without a look at the disk, so a missing one ends here as
    // skipped rather than failed.
    if (!fs::is_regular_file(source)) GTEST_SKIP() << "no " << source;
    TempFolder folder;
    const std::string name = source.stem().string();
    // Takes the whole folder, so that material files and images next to the model come along.
    fs::copy(source.parent_path(), folder.file("from"), fs::copy_options::recursive);
    fs::create_directory(folder.file("back"));
    const auto written = runCli(folder, "export -q -y --from 'from/" + name + ".obj' --obj 'back/" + name + ".obj'");
    ASSERT_EQ(written.status, 0) << written.err;
    // Compares the whole output: the OBJ file is the one thing reported as written, and -q does
    // not silence that line.
    EXPECT_EQ(written.out, "wrote: back/" + name + ".obj\n");
    EXPECT_THAT(folder.read("back/" + name + ".obj"), HasSubstr("# Written by Marlquin " MARLQUIN_VERSION));
    // Each dialect overwrites the files of the one before, so both sides are converted and
    // compared before the next begins.
    for (const char* dialect : {"0", "1", "2", "4"}) {
        for (const char* side : {"from", "back"}) {
            const auto converted = runCli(folder, std::string("convert -q -y -t ") + dialect + " '" + side + "/" + name + ".obj'");
            ASSERT_EQ(converted.status, 0) << side << " -t " << dialect << "\n" << converted.err;
        }
        for (const char* extension : {".pov", ".inc"}) {
            const std::string file = name + extension;
            // A file that neither side has is accepted; one found on a single side is a failure.
            ASSERT_EQ(folder.exists("from/" + file), folder.exists("back/" + file)) << file;
            if (folder.exists("from/" + file)) {
                // Comparing inside EXPECT_TRUE keeps a failure from printing two whole mesh files.
                EXPECT_TRUE(folder.read("from/" + file) == folder.read("back/" + file)) << file << " -t " << dialect;
            }
        }
    }
}

// Called while the tests are being registered, before any runs. The directory iterator throws when
// the render data folder is missing, so that folder has to exist.
std::vector<std::string> roundTripSources() {
    std::vector<std::string> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(MARLQUIN_TEST_DATA "/render"))
        if (entry.path().extension() == ".obj") sources.push_back(entry.path().string());
    // Directory order is unspecified; sorting keeps the order of the tests the same from one
    // machine to another. The models added below keep their written order.
    std::sort(sources.begin(), sources.end());
    for (const char* example : {"/examples/figure.obj", "/examples/gallery/pawn.obj"}) sources.push_back(MARLQUIN_SOURCE_DIR + std::string(example));
    for (const char* corpus : {"/assimp-testmodels/OBJ/spider.obj", "/neverball-common/ball/rift/rift.obj", "/qt3d5-examples/controls/Qt_logo.obj",
                               "/npm/teapot/teapot.obj"})
        if (const std::string path = MARLQUIN_CORPUS_DIR + std::string(corpus); fs::exists(path)) sources.push_back(path);
    return sources;
}

// GoogleTest takes letters, digits and underscores in these names and needs them unique, so a file
// my-mesh.obj gives my_mesh. Two sources whose stems become equal this way, even from different
// folders, would clash.
INSTANTIATE_TEST_SUITE_P(Sources, CliObjRoundTrip, ::testing::ValuesIn(roundTripSources()),
                         [](const ::testing::TestParamInfo<std::string>& source) {
                             std::string name = fs::path(source.param).stem().string();
                             // The cast matters for bytes above 127: isalnum is undefined for
                             // negative values, which a plain char may hold.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Writing over the source fails with 1 even under -y and must leave its text untouched; --obj
// without a value is a command line error, hence 2.
TEST(CliObjExport, RefusesTheSourceAndNeedsATarget) {
    TempFolder folder;
    folder.write("fold.obj", kFold);
    EXPECT_EQ(runCli(folder, "export -q -y --from fold.obj --obj fold.obj").status, 1);
    EXPECT_EQ(folder.read("fold.obj"), kFold);
    EXPECT_EQ(runCli(folder, "export -q -y --from fold.obj --obj").status, 2);
}

}  // namespace
}  // namespace marlquin
