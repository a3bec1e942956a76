// The statistics of a mesh in every dialect that writes an include: the counts, extents and
// surface area at the include's top, the extents the scene declares, each place on or off as asked,
// and POV-Ray 3.7 reading the values back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

// A box from (1, 2, 3) to (3, 5, 7): 2 by 3 by 4, a surface of 52. Its six quads carry normals and
// texture coordinates, so that TriMap writes its macro calls; three sides are red, three blue.
void buildCrate(MeshBuilder& mesh) {
    mesh.v(1, 2, 3).v(3, 2, 3).v(3, 5, 3).v(1, 5, 3).v(1, 2, 7).v(3, 2, 7).v(3, 5, 7).v(1, 5, 7);
    mesh.vn(0, 0, -1).vn(0, 0, 1).vn(0, -1, 0).vn(1, 0, 0).vn(0, 1, 0).vn(-1, 0, 0);
    mesh.vt(0, 0).vt(1, 0).vt(1, 1).vt(0, 1);
    mesh.g("crate").usemtl("red");
    mesh.f({{1, 1, 1}, {4, 4, 1}, {3, 3, 1}, {2, 2, 1}});
    mesh.f({{5, 1, 2}, {6, 2, 2}, {7, 3, 2}, {8, 4, 2}});
    mesh.f({{1, 1, 3}, {2, 2, 3}, {6, 3, 3}, {5, 4, 3}});
    mesh.usemtl("blue");
    mesh.f({{2, 1, 4}, {3, 2, 4}, {7, 3, 4}, {6, 4, 4}});
    mesh.f({{3, 1, 5}, {4, 2, 5}, {8, 3, 5}, {7, 4, 5}});
    mesh.f({{4, 1, 6}, {1, 2, 6}, {5, 3, 6}, {8, 4, 6}});
    mesh.triangulate();
}

// The crate's statistics, in POV-Ray's axes (z negated), under the model name "crate".
const std::vector<std::string> kCrateStatistics = {
    "#declare crate_vertices = 8;",      "#declare crate_normals = 6;",        "#declare crate_uvs = 4;",
    "#declare crate_faces = 6;",         "#declare crate_triangles = 12;",     "#declare crate_groups = 1;",
    "#declare crate_materials = 2;",     "#declare crate_min = < 1, 2,-7>;",   "#declare crate_max = < 3, 5,-3>;",
    "#declare crate_centre = < 2, 3.5,-5>;", "#declare crate_size = < 2, 3, 4>;", "#declare crate_area = 52;",
};

// What POV-Ray must read from the include, or stop with an error.
const char* const kCrateChecks =
    "#if (crate_vertices != 8 | crate_normals != 6 | crate_uvs != 4 | crate_faces != 6 | crate_triangles != 12 |"
    " crate_groups != 1 | crate_materials != 2 | crate_area != 52 | vlength(crate_min - <1, 2, -7>) != 0 |"
    " vlength(crate_max - <3, 5, -3>) != 0 | vlength(crate_centre - <2, 3.5, -5>) != 0 |"
    " vlength(crate_size - <2, 3, 4>) != 0)\n"
    "#error \"the statistics are not the crate's\"\n"
    "#end\n";

struct DialectCase {
    const char* name;
    void (*writer)(Job&, const std::string&);
    int16_t meshType;
    bool declaresBoundsInScene;  // the scenes before POV-Ray 3.7's
};

const DialectCase kDialects[] = {
    {"TriMap", ExportPOVMesh, 0, true},
    {"uvPOV_from_faces", WriteuvPOVMesh, 1, true},
    {"uvPOV_from_triangles", ExportPOVMesh, 1, true},
    {"mesh2", WriteuvPOVMesh2, 2, true},
    {"POV_Ray_37", WritePOV37Mesh2, kPovRay37, false},
};

struct Outputs {
    std::string include, scene;
};

Outputs convertCrate(const DialectCase& dialect, StatisticsPlaces places, const TempFolder& folder) {
    JobFixture f;
    MeshBuilder mesh(f.job);
    buildCrate(mesh);
    f.run.MeshType = dialect.meshType;
    f.run.Statistics = places;
    f.run.OverwriteAnswer = true;
    dialect.writer(f.job, folder.file("crate"));
    WriteuvPOVHeader(f.job, folder.file("crate"));
    EXPECT_FALSE(f.run.Cancelled);
    return {folder.read("crate.inc"), folder.read("crate.pov")};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - (line.ends_with('\r') ? 1 : 0)));
    return lines;
}

bool isStatistic(const std::string& line) {
    for (const char* word : {"vertices", "normals", "uvs", "faces", "triangles", "groups", "materials", "size", "area"})
        if (line.starts_with("#declare crate_" + std::string(word) + " = ")) return true;
    return line.starts_with("// The statistics of crate:") || line.starts_with("// file writes. The extents") ||
           line.starts_with("// the surface area: the sum");
}

// The lines left once the statistics block is taken out, the extents kept where the dialect
// declares them anyway.
std::vector<std::string> withoutStatistics(const std::string& include, bool extentsKept) {
    std::vector<std::string> kept;
    for (const std::string& line : linesOf(include)) {
        const bool extent = line.starts_with("#declare crate_min = ") || line.starts_with("#declare crate_max = ") ||
                            line.starts_with("#declare crate_centre = ");
        if (!isStatistic(line) && (extentsKept || !extent)) kept.push_back(line);
    }
    return kept;
}

std::vector<std::string> withoutBounds(const std::string& scene) {
    std::vector<std::string> kept;
    for (const std::string& line : linesOf(scene))
        if (!line.starts_with("#declare Marlquinm")) kept.push_back(line);
    return kept;
}

class Statistics : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Statistics, EachPlaceHoldsThemOnlyWhenAsked) {
    const DialectCase& dialect = GetParam();
    TempFolder today;
    const Outputs defaults = convertCrate(dialect, StatisticsPlaces::Scene, today);
    for (const StatisticsPlaces places : {StatisticsPlaces::None, StatisticsPlaces::Scene, StatisticsPlaces::Mesh, StatisticsPlaces::Both}) {
        SCOPED_TRACE(static_cast<int>(places));
        TempFolder folder;
        const Outputs outputs = convertCrate(dialect, places, folder);
        if (inMesh(places)) {
            // The block, in its order, near the top: after the version line or the include's guard.
            const std::vector<std::string> lines = linesOf(outputs.include);
            auto start = std::find(lines.begin(), lines.end(), kCrateStatistics.front());
            ASSERT_NE(start, lines.end()) << outputs.include;
            EXPECT_LT(start - lines.begin(), 16);
            EXPECT_EQ(std::vector<std::string>(start, start + static_cast<std::ptrdiff_t>(kCrateStatistics.size())), kCrateStatistics);
            EXPECT_EQ(*(start - 3), "// The statistics of crate: the counts of the OBJ file as read, but for the triangles: the 12 this");
            // Nothing else changes, the extents of the POV-Ray 3.7 include included.
            EXPECT_EQ(withoutStatistics(outputs.include, dialect.meshType == kPovRay37),
                      withoutStatistics(defaults.include, true));
        } else {
            EXPECT_EQ(outputs.include, defaults.include);
        }
        const bool bounds = outputs.scene.find("#declare MarlquinmaxX =  3;\r\n") != std::string::npos;
        EXPECT_EQ(bounds, dialect.declaresBoundsInScene && inScene(places));
        EXPECT_EQ(withoutBounds(outputs.scene), withoutBounds(defaults.scene));
        if (inScene(places)) {
            EXPECT_EQ(outputs.scene, defaults.scene);
        }
    }
}

// POV-Ray 3.7 parses the scene with both places filled, reads the crate's numbers from the
// include, and renders it. The MegaPOV version lines are left out, as a 3.7 user would.
TEST_P(Statistics, PovRay37ReadsThemAndRendersTheScene) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
    const DialectCase& dialect = GetParam();
    TempFolder folder;
    const Outputs outputs = convertCrate(dialect, StatisticsPlaces::Both, folder);
    const bool megaPov = dialect.meshType == 1 || dialect.meshType == 2;
    if (megaPov) {
        folder.write("crate.pov", withoutFirstLine(outputs.scene));
        if (outputs.include.starts_with("#version")) folder.write("crate.inc", withoutFirstLine(outputs.include));
    }
    if (dialect.meshType == 0) std::filesystem::copy_file(MARLQUIN_SOURCE_DIR "/examples/Trimap.mcr", folder.file("Trimap.mcr"));
    folder.write("Marlquin.tga", smallTarga());
    folder.write("crate.pov", folder.read("crate.pov") + kCrateChecks);

    const std::string command =
        "cd '" + folder.path() + "' && timeout 120 povray -D +W32 +H24 +FP +Icrate.pov +Ocrate.ppm >povray.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("povray.log");
    EXPECT_TRUE(folder.exists("crate.ppm"));
}

INSTANTIATE_TEST_SUITE_P(Dialects, Statistics, ::testing::ValuesIn(kDialects),
                         [](const ::testing::TestParamInfo<DialectCase>& param) { return param.param.name; });

// A material that takes a statistic's name keeps its texture's name: the statistic moves aside.
TEST(StatisticsNames, TexturesKeepTheirNames) {
    TempFolder folder;
    JobFixture f;
    MeshBuilder mesh(f.job);
    mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0);
    mesh.usemtl("area").fan({1, 2, 3});
    mesh.triangulate();
    f.run.MeshType = kPovRay37;
    f.run.Statistics = StatisticsPlaces::Mesh;
    WritePOV37Mesh2(f.job, folder.file("crate"));
    const std::string include = folder.read("crate.inc");
    EXPECT_NE(include.find("#declare crate_area = texture"), std::string::npos) << include;
    EXPECT_NE(include.find("#declare crate_area_2 = 0.5;\r\n"), std::string::npos) << include;
    EXPECT_NE(include.find("#declare crate_groups = 0;\r\n"), std::string::npos) << include;
}

}  // namespace
}  // namespace marlquin::testing
