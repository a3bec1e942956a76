// Normals given to the corners a file left without: the store they leave, and the includes that
// every dialect writes from it.
#include "mesh/normal_repair.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/driver.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using testing::JobFixture;
using testing::TempFolder;

using Normal = std::array<double, 3>;
// The square root of one half: each non-zero component of the unit normal midway between +y and
// +z, which a corner on the fold gets when both faces are averaged.
constexpr double kHalf = 0.70710678118654752;

// One file's text, the repair to run on it and the normals the store must hold afterwards.
struct RepairCase {
    const char* title;
    const char* obj;
    // Chooses the action run after the import: kFixNormalReferencesAction when true,
    // kFixNormalsAction when false.
    bool references;  // else missing normals
    // In degrees. The fold's faces meet at 90, so 60 keeps them apart and 100 lets a normal pass
    // from one to the other.
    double crease;
    std::vector<Normal> corners;  // each triangle's three, in order; {0, 0, 0} for none
    // The expected CornersGivenNormals. A corner that a quad's two triangles share counts once, so
    // the quad gives 4 although `corners` lists 6.
    int32_t given;
};

// GoogleTest finds this by its signature and names a case by its title, instead of dumping the
// struct's bytes.
void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.title; }

// Two triangles folded 90 degrees along the edge from vertex 1 to vertex 2: one lies in z = 0
// facing +z, the other in y = 0 facing +y.
constexpr const char* kFold = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n";

// The cases go in pairs where the crease matters: the same file at 60 and at 100 degrees, so that
// only the angle can account for the different normals.
const std::vector<RepairCase> kCases = {
    {"a corner without a reference takes its vertex's normal nearby",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1// 3//1 4//1\n", true, 60,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1},
    {"a vertex without a normal anywhere gets a smooth one",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//\n", true, 60,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1},
    {"across a crease sharper than the angle the normal is not taken",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1// 4//1 2//1\n", true, 60,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}, 1},
    {"within a wider angle it is",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1// 4//1 2//1\n", true, 100,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1},
    {"a file without normals has no references to correct",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, 60, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
    {"a mesh without normals is smoothed, the crease kept sharp",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 4 2\n", false, 60,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 6},
    {"and smoothed over the crease within a wider angle",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 4 2\n", false, 100,
     {{0, kHalf, kHalf}, {0, kHalf, kHalf}, {0, 0, 1}, {0, kHalf, kHalf}, {0, 1, 0}, {0, kHalf, kHalf}}, 6},
    {"faces with some normals are left to the references",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2// 3//1\nf 1 4 2\n", false, 60,
     {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 3},
    {"a quad's corners shared by its triangles get one normal each",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", false, 60,
     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 4},
};

class NormalRepairTest : public ::testing::TestWithParam<RepairCase>, public JobFixture {
protected:
    TempFolder folder;
};

// Read in binary, so line ends stay as written; a file that cannot be opened gives an empty text.
std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each match's start, so overlapping matches count too.
std::size_t countOf(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Import and repair are two runs on one job: the first fills the store from the file, the second
// changes the normals in that same store, which is then compared corner by corner.
TEST_P(NormalRepairTest, GivesTheCornersTheirNormals) {
    const RepairCase& c = GetParam();
    const std::string source = folder.write("figure.obj", c.obj);
    run.CurrentAction = kImportAction;
    ASSERT_EQ(Execute_Procedure(job, std::vector<std::string>{source}), RunOutcome::Done);
    run.SmoothingCrease = c.crease;
    run.CurrentAction = c.references ? kFixNormalReferencesAction : kFixNormalsAction;
    // No sources this time, since the mesh is already in the store.
    ASSERT_EQ(Execute_Procedure(job, std::vector<Entry>{}), RunOutcome::Done);
    EXPECT_EQ(run.CornersGivenNormals, c.given);
    // Not asked of the other action, which leaves a face with some normals as it is, its bare
    // corner included.
    if (c.references) {
        EXPECT_EQ(run.MissingNormalCount, 0);
    }

    // Must hold before the loop, which indexes `corners` by the store's triangle count.
    ASSERT_EQ(static_cast<std::size_t>(store.TriangleCount()) * 3, c.corners.size());
    for (int32_t t = 1; t <= store.TriangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            // Triangles are numbered from 1 and `corners` from 0: triangle 2, corner 1 is entry 3
            // * 1 + 1 = 4.
            const Normal& expected = c.corners[3 * static_cast<std::size_t>(t - 1) + static_cast<std::size_t>(k)];
            const int32_t n = store.corner(store.Triangles[t], k).normal;
            // A zero vector is no direction, so it can stand for a corner without a normal, whose
            // index in the store is 0.
            if (expected == Normal{0, 0, 0}) {
                EXPECT_EQ(n, 0) << "triangle " << t << " corner " << k;
                continue;
            }
            // Stops here on 0, which would not be a normal's index in the lookup below.
            ASSERT_GT(n, 0) << "triangle " << t << " corner " << k;
            const PointRecord& got = store.Normals[static_cast<std::size_t>(n)];
            EXPECT_NEAR(got.X, expected[0], 1e-12) << "triangle " << t << " corner " << k;
            EXPECT_NEAR(got.Y, expected[1], 1e-12) << "triangle " << t << " corner " << k;
            EXPECT_NEAR(got.Z, expected[2], 1e-12) << "triangle " << t << " corner " << k;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalRepairTest, ::testing::ValuesIn(kCases));

// Once read with the corrections asked for, every triangle is smooth in the older dialects'
// includes and the mesh2 ones list the normals.
TEST(NormalRepairWritten, EveryDialectWritesTheNormals) {
    TempFolder folder;
    // Face 1 lacks one reference and face 2 has no normals, so both corrections have work: 1
    // corner from the first and 3 from the second make the 4 expected below.
    const std::string source = folder.write("fold.obj", std::string(kFold) + "vn 0 0 1\nf 1//1 2// 3//1\nf 1 4 2\n");
    for (int16_t dialect : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{4}}) {
        // A new job for each dialect, so no mesh, setting or count carries over from the one
        // before.
        JobFixture f;
        f.run.MeshType = dialect;
        f.run.FixNormalReferences = true;
        f.run.FixNormalsCrease = 60;
        f.run.OverwriteAnswer = true;
        f.run.CurrentAction = kConvertAction;
        ASSERT_EQ(Execute_Procedure(f.job, std::vector<std::string>{source}), RunOutcome::Done) << dialect;
        EXPECT_EQ(f.run.CornersGivenNormals, 4) << dialect;
        const std::string include = textOf(folder.file("fold.inc"));
        // Dialects 0 and 1 write each triangle as an object of its own, so both must be smooth;
        // the others hold one index list for the whole mesh.
        if (dialect < 2) {
            EXPECT_EQ(countOf(include, "smooth_triangle{"), 2u) << dialect << "\n" << include;
        } else {
            EXPECT_EQ(countOf(include, "normal_indices"), 1u) << dialect << "\n" << include;
        }
        // Removed so that the next dialect's include cannot be mistaken for this one's.
        std::filesystem::remove(folder.file("fold.inc"));
        std::filesystem::remove(folder.file("fold.pov"));
    }
}

// The counterpart of the test above: the same fold with no normals in the file and neither
// correction set, so no corner is given one and no triangle is written smooth.
TEST(NormalRepairWritten, WithoutTheCorrectionsTheOlderDialectsStayFlat) {
    TempFolder folder;
    const std::string source = folder.write("fold.obj", std::string(kFold) + "f 1 2 3\nf 1 4 2\n");
    JobFixture f;
    f.run.MeshType = 1;
    f.run.CurrentAction = kConvertAction;
    ASSERT_EQ(Execute_Procedure(f.job, std::vector<std::string>{source}), RunOutcome::Done);
    EXPECT_EQ(countOf(textOf(folder.file("fold.inc")), "smooth_triangle{"), 0u);
    EXPECT_EQ(f.run.CornersGivenNormals, 0);
}

}  // namespace
}  // namespace marlquin
