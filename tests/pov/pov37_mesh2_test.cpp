// The mesh2 include for POV-Ray 3.7: the lists it leaves out, its progress, and POV-Ray 3.7 itself
// parsing and rendering it inside a small scene that declares the textures it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "pov/conventions.h"
#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

constexpr int16_t kPovRay37 = 4;

struct MeshCase {
    const char* name;
    void (*build)(MeshBuilder&);
    int32_t total;  // the entries of the lists written
};

// The pyramid has 5 vertices, 5 normals, 5 coordinates, 2 materials and 6 triangles; the mixed
// mesh 6 vertices, 4 normals, 4 coordinates, 3 materials and 9 triangles, five of them lacking a
// normal or naming a zero one (each gets its flat normal), some a coordinate (they share one more).
const MeshCase kMeshes[] = {
    {"normals_and_uvs", buildCompleteMesh, 5 + 5 + 5 + 2 + 3 * 6},
    {"one_normal_missing", buildPyramidOneNormalMissing, 5 + (5 + 1) + 5 + 2 + 3 * 6},
    {"without_uvs", buildPyramidWithoutUVs, 5 + 5 + 2 + 2 * 6},
    {"neither_complete", buildMixedMesh, 6 + (4 + 5) + (4 + 1) + 3 + 3 * 9},
};

class Pov37Mesh2 : public ::testing::TestWithParam<MeshCase> {};

TEST_P(Pov37Mesh2, ReportsEachEntryOfTheListsItWritesUpToItsTotal) {
    MemoryJob m;
    GetParam().build(m.mesh);
    m.run.MeshType = kPovRay37;
    m.run.Priority = 10;
    WritePOV37Mesh2(m.job, "/models/figure");
    const int32_t total = GetParam().total;
    ASSERT_EQ(m.ui.progress.size(), static_cast<std::size_t>(total));
    for (int32_t done = 1; done <= total; ++done)
        EXPECT_EQ(m.ui.progress[done - 1], std::make_pair(done, total));
}

// A scene of its own around the model include: a camera and a light in front of the mesh's box,
// and the model.
std::string sceneFor(Job& job) {
    const MeshStore& s = job.store;
    const double x = (s.BoundsMinX + s.BoundsMaxX) / 2, y = (s.BoundsMinY + s.BoundsMaxY) / 2;
    const double z = -(s.BoundsMinZ + s.BoundsMaxZ) / 2;
    const double size =
        std::max({s.BoundsMaxX - s.BoundsMinX, s.BoundsMaxY - s.BoundsMinY, s.BoundsMaxZ - s.BoundsMinZ});
    std::ostringstream scene;
    scene << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
          << "camera { location <" << x << "," << y + size << "," << z - 2 * size << "> look_at <" << x << "," << y
          << "," << z << "> }\n"
          << "light_source { <" << x << "," << y + 3 * size << "," << z - 3 * size << "> color rgb 1 }\n"
          << "background { rgb 0 }\n";
    scene << "#include \"figure.inc\"\nobject { figure }\n";
    return scene.str();
}

// The share of a binary PPM picture's pixels that are not black.
double shareNotBlack(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string token;
    int numbers[3] = {};
    in >> token;  // P6
    for (int& number : numbers) {
        while (in >> std::ws && in.peek() == '#') std::getline(in, token);
        in >> number;
    }
    in.get();
    const std::size_t pixels = static_cast<std::size_t>(numbers[0]) * static_cast<std::size_t>(numbers[1]);
    const std::string data = ppm.substr(static_cast<std::size_t>(in.tellg()));
    if (numbers[2] != 255 || data.size() != 3 * pixels) return 0;
    std::size_t lit = 0;
    for (std::size_t p = 0; p < pixels; ++p) lit += data[3 * p] != 0 || data[3 * p + 1] != 0 || data[3 * p + 2] != 0;
    return static_cast<double>(lit) / static_cast<double>(pixels);
}

TEST_P(Pov37Mesh2, ParsesAndShowsTheMeshInPovRay37) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
    TempFolder folder;
    JobFixture f;
    MeshBuilder mesh(f.job);
    GetParam().build(mesh);
    f.run.MeshType = kPovRay37;
    WritePOV37Mesh2(f.job, folder.file("figure"));
    folder.write("scene.pov", sceneFor(f.job));

    const std::string command = "cd '" + folder.path() +
                                "' && timeout 120 povray -D +FP +W64 +H48 +Iscene.pov +Ofigure.ppm >povray.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("povray.log");
    EXPECT_EQ(folder.read("povray.log").find("Warning:"), std::string::npos) << folder.read("povray.log");
    EXPECT_GT(shareNotBlack(folder.read("figure.ppm")), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Meshes, Pov37Mesh2, ::testing::ValuesIn(kMeshes),
                         [](const ::testing::TestParamInfo<MeshCase>& param) { return param.param.name; });

}  // namespace
}  // namespace marlquin::testing
