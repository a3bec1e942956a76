// The dialects that today's POV-Ray (3.7) can read, rendered by it. The MegaPOV version line that
// opens the uvPOV and mesh2 files is a parse error there, so it is left out as a 3.7 user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

std::string withoutFirstLine(const std::string& text) { return text.substr(text.find("\r\n") + 2); }

// A 2 x 2 uncompressed true-colour Targa image.
std::string smallTarga() {
    std::string image(18, '\0');
    image[2] = 2;   // uncompressed true colour
    image[12] = 2;  // width
    image[14] = 2;  // height
    image[16] = 24;
    image += std::string("\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 12);
    return image;
}

struct RenderCase {
    const char* name;
    void (*build)(MeshBuilder&);
    void (*writer)(Job&, const std::string&);
    int16_t meshType;
    bool includeHasVersionLine;
};

class Render : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Render, ParsesAndRendersInPovRay37) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
    const RenderCase& c = GetParam();
    TempFolder folder;
    JobFixture f;
    MeshBuilder mesh(f.job);
    c.build(mesh);
    f.run.MeshType = c.meshType;
    c.writer(f.job, folder.file("figure"));
    WriteuvPOVHeader(f.job, folder.file("figure"));
    folder.write("figure.pov", withoutFirstLine(folder.read("figure.pov")));
    if (c.includeHasVersionLine) folder.write("figure.inc", withoutFirstLine(folder.read("figure.inc")));
    folder.write("Marlquin.tga", smallTarga());

    const std::string command = "cd '" + folder.path() +
                                "' && timeout 120 povray -D +W64 +H48 +Ifigure.pov +Ofigure.png >povray.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("povray.log");
    ASSERT_TRUE(folder.exists("figure.png"));
    EXPECT_GT(std::filesystem::file_size(folder.file("figure.png")), 0u);
}

const RenderCase kRenderCases[] = {
    {"uvPOV_from_faces", buildMixedMesh, WriteuvPOVMesh, 1, true},
    {"uvPOV_from_triangles", buildMixedMesh, ExportPOVMesh, 1, false},
    {"mesh2_with_normals_and_uvs", buildCompleteMesh, WriteuvPOVMesh2, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Dialects, Render, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& param) { return param.param.name; });

}  // namespace
}  // namespace marlquin::testing
