// Every dialect, the scene file and the obese-face scene, byte for byte, for a few small meshes.
// On a difference the bytes written are left beside the test program as <golden name>.actual.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "pov/writers.h"
#include "tests/pov/test_meshes.h"

namespace marlquin::testing {
namespace {

using Writer = void (*)(Job&, const std::string&);

// One run of a writer: the mesh to build, the settings it runs under and the golden text its
// output must equal.
struct GoldenCase {
    const char* golden;  // under tests/data/pov
    void (*build)(MeshBuilder&);
    Writer writer;
    int16_t meshType;
    const char* written;  // the file the writer makes of the base "/models/figure"
    // Rows that leave it out keep the default true; the last row turns it off to write the obese
    // mesh a second time.
    bool removeDegenerates = true;
};

// The writer and the mesh type are chosen separately: the mixed mesh with type 1 has one golden
// from ExportPOVMesh and another from WriteuvPOVMesh, so a new row must give both.
const GoldenCase kGoldenCases[] = {
    {"mixed_trimap.inc", buildMixedMesh, ExportPOVMesh, 0, "/models/figure.inc"},
    {"mixed_uvpov_triangles.inc", buildMixedMesh, ExportPOVMesh, 1, "/models/figure.inc"},
    {"mixed_uvpov_faces.inc", buildMixedMesh, WriteuvPOVMesh, 1, "/models/figure.inc"},
    {"mixed_mesh2.inc", buildMixedMesh, WriteuvPOVMesh2, 2, "/models/figure.inc"},
    {"mixed_scene.pov", buildMixedMesh, WriteuvPOVHeader, 1, "/models/figure.pov"},
    {"bare_mesh2.inc", buildBareMesh, WriteuvPOVMesh2, 2, "/models/figure.inc"},
    {"bare_trimap_scene.pov", buildBareMesh, WriteuvPOVHeader, 0, "/models/figure.pov"},
    {"complete_mesh2.inc", buildCompleteMesh, WriteuvPOVMesh2, 2, "/models/figure.inc"},
    {"complete_pov37_mesh2.inc", buildCompleteMesh, WritePOV37Mesh2, 4, "/models/figure.inc"},
    {"one_normal_missing_pov37_mesh2.inc", buildPyramidOneNormalMissing, WritePOV37Mesh2, 4, "/models/figure.inc"},
    {"without_uvs_pov37_mesh2.inc", buildPyramidWithoutUVs, WritePOV37Mesh2, 4, "/models/figure.inc"},
    {"mixed_pov37_mesh2.inc", buildMixedMesh, WritePOV37Mesh2, 4, "/models/figure.inc"},
    {"obese_Obese.pov", buildObeseMesh, WritePOV_ObeseFaces, 1, "/models/figureObese.pov"},
    {"obese_kept_repeats_Obese.pov", buildObeseMesh, WritePOV_ObeseFaces, 1, "/models/figureObese.pov", false},
};

// Binary mode keeps CR LF as it stands. A file that cannot be opened reads as an empty string, so
// a missing golden shows up as a difference.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GoldenFile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFile, WrittenByteForByte) {
    const GoldenCase& c = GetParam();
    MemoryJob m;
    // Set before the mesh is built, so that it already holds for whatever the build does with the
    // faces.
    m.run.RemoveDegenerates = c.removeDegenerates;
    c.build(m.mesh);
    m.run.MeshType = c.meshType;
    c.writer(m.job, "/models/figure");
    // Stops here when the writer made a file of another name, because file() below throws on a
    // name it does not hold.
    ASSERT_TRUE(m.has(c.written));
    const std::string expected = readFile(std::string(MARLQUIN_TEST_DATA) + "/pov/" + c.golden);
    const std::string& actual = m.file(c.written);
    if (actual != expected) std::ofstream(std::string(c.golden) + ".actual", std::ios::binary) << actual;
    EXPECT_EQ(actual, expected) << c.golden;
}

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.golden; }

INSTANTIATE_TEST_SUITE_P(Dialects, GoldenFile, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             std::string name = param.param.golden;
                             // The characters are cut down to letters, digits and underscores for
                             // GoogleTest: "mixed_trimap.inc" becomes "mixed_trimap_inc".
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace marlquin::testing
