// What POV-Ray 3.7 cannot read never reaches a 3.7 scene reported as written: a file name outside
// ASCII is refused before anything is written, a texture name over POV-Ray's limit is shortened,
// an image path over it is left out, each with a warning, and POV-Ray itself parses the result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "core/driver.h"
#include "mesh/materials.h"
#include "pov/pov_strings.h"
#include "pov/writers.h"
#include "tests/pov/pov_test_support.h"
#include "tests/support/picture.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using testing::JobFixture;
using testing::MeshBuilder;
using testing::TempFolder;

constexpr int16_t kPovRay37 = 4;
constexpr const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/2/1 4/1/1\n";

bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

// POV-Ray's parse of the scene in the folder; empty when it parsed and rendered.
std::string povrayErrors(const TempFolder& folder, const std::string& scene) {
    const std::string command = "cd '" + folder.path() + "' && timeout 120 povray -D +W32 +H24 '+I" + scene +
                                "' +Oout.png >povray.log 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : folder.read("povray.log");
}

struct Pov37Limits : ::testing::Test, JobFixture {
    RunOutcome convert(const std::string& source) {
        run.CurrentAction = kConvertAction;
        return Execute_Procedure(job, std::vector<std::string>{source});
    }
    TempFolder folder;
};

TEST_F(Pov37Limits, NameOutsideAsciiIsRefusedFor37BeforeAnythingIsWritten) {
    const std::string source = folder.write("f\xC3\xAFgure.obj", kSquare);
    run.MeshType = kPovRay37;
    EXPECT_EQ(convert(source), RunOutcome::Failed);
    EXPECT_THAT(ui.texts().back(), HasSubstr(source + ": the file name holds a letter outside ASCII, which POV-Ray cannot "
                                                      "read; rename it"));
    EXPECT_FALSE(folder.exists("f\xC3\xAFgure.inc"));
    EXPECT_FALSE(folder.exists("f\xC3\xAFgure.pov"));

    ui.messages.clear();
    run.MeshType = 1;  // the unofficial versions' dialects write the name as it is
    EXPECT_EQ(convert(source), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    EXPECT_THAT(folder.read("f\xC3\xAFgure.pov"), HasSubstr("#include \"f\xC3\xAFgure.inc\"\r\n"));
}

TEST_F(Pov37Limits, LongTextureNamesAndImagePathsReachPovRay37AsItCanReadThem) {
    const std::string first = std::string(260, 'A') + "x";
    const std::string second = std::string(260, 'A') + "y";  // the same start: the shortened names must differ
    const std::string longPath = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f') + ".png";
    std::filesystem::create_directories(folder.file(std::string(100, 'd') + "/" + std::string(100, 'e')));
    folder.write(longPath, "");
    folder.write("model.mtl", "newmtl " + first + "\nKd 1 0 0\nmap_Kd " + longPath + "\nnewmtl " + second +
                                  "\nKd 0 1 0\nnewmtl Stone\nKd 0.5 0.5 0.5\n");
    MeshBuilder mesh(job);
    mesh.v(-1, 0, -1).v(1, 0, -1).v(1, 0, 1).v(-1, 0, 1).v(0, 1.5, 0).vn(0, 1, 0).vt(0, 0).vt(1, 0).vt(0.5, 1);
    mesh.usemtl(first).f({{1, 1, 1}, {2, 2, 1}, {5, 3, 1}});
    mesh.usemtl(second).f({{2, 1, 1}, {3, 2, 1}, {5, 3, 1}});
    mesh.usemtl("Stone").f({{3, 1, 1}, {4, 2, 1}, {5, 3, 1}});
    mesh.triangulate();
    store.MaterialLibraries = {"model.mtl"};
    run.SourceFile = folder.file("model.obj");
    ReadMaterialLibraries(job, povImagePathProblem);
    run.MeshType = kPovRay37;
    WritePOV37Mesh2(job, folder.file("model"));
    WriteuvPOVHeader(job, folder.file("model"));

    const std::string firstId = "model_" + std::string(247, 'A') + "_1";
    const std::string secondId = "model_" + std::string(247, 'A') + "_2";
    ASSERT_EQ(firstId.size(), 255u);
    const std::string include = folder.read("model.inc");
    for (const std::string& id : {firstId, secondId}) {
        EXPECT_THAT(include, HasSubstr("texture{" + id + "}"));
        EXPECT_THAT(include, HasSubstr("#declare " + id + " = texture"));
    }
    EXPECT_THAT(include, HasSubstr("#declare model_Stone = texture"));
    EXPECT_THAT(include, ::testing::Not(HasSubstr(longPath)));
    EXPECT_THAT(ui.texts(), ::testing::ElementsAre(HasSubstr("has a path of 306 characters, more than the 255"),
                                                   HasSubstr("is named " + firstId + ", since POV-Ray 3.7"),
                                                   HasSubstr("is named " + secondId + ", since POV-Ray 3.7")));

    if (!povrayInstalled()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to parse the scene";
    EXPECT_EQ(povrayErrors(folder, "model.pov"), "");
}

// POV-Ray sees nothing much nearer than 1e-5 units or farther than 1e7: a model far out, tiny or
// vast is moved and scaled into view and renders; one that reaches past what POV-Ray can bound
// even so is refused, saying why.
TEST_F(Pov37Limits, ModelsOfAnySizeOrPlaceRenderOrAreRefused) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    run.MeshType = kPovRay37;
    const auto tetrahedron = [](double x, double size) {
        char exact[200];
        std::snprintf(exact, sizeof exact, "v %.17g 0 0\nv %.17g 0 0\nv %.17g %.17g 0\nv %.17g 0 %.17g\n", x, x + size, x, size, x, size);
        return std::string(exact) + "f 1 2 3\nf 1 3 4\nf 1 2 4\nf 2 3 4\n";
    };
    const struct {
        const char* name;
        double x, size;
    } shown[] = {{"far", 1e8, 1}, {"tiny", 0, 1e-6}, {"huge", 0, 1e8}, {"plain", 0, 1}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        const std::string source = folder.write(std::string(c.name) + ".obj", tetrahedron(c.x, c.size));
        ASSERT_EQ(convert(source), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
        ASSERT_EQ(povrayErrors(folder, std::string(c.name) + ".pov"), "");
        const testing::Picture picture = testing::decodePng(folder.read("out.png"));
        int model = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) model += picture.at(x, y).red > 120;
        EXPECT_GT(model, 20) << "the model is not in the picture";
    }
    ui.messages.clear();
    const std::string vast = folder.write("vast.obj", tetrahedron(0, 1e16));
    EXPECT_EQ(convert(vast), RunOutcome::Failed);
    EXPECT_THAT(ui.texts().back(), HasSubstr("the model reaches 1e+16 units from the origin, and POV-Ray 3.7 renders nothing beyond "
                                             "about 1e10 units"));
    EXPECT_FALSE(folder.exists("vast.pov"));
}

}  // namespace
}  // namespace marlquin
