// The 16-bit name counts at their limits: every writer reaches the last of 32,767 materials, and
// the 32,768th name is an overflow error of the reader.
#include <gtest/gtest.h>

#include <string>

#include "mesh/reader.h"
#include "pov/writers.h"
#include "tests/pov/pov_test_support.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

// One triangle in each of `materials` materials m0, m1, ...
std::string objWithMaterials(int materials) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    for (int m = 0; m < materials; ++m) text += "usemtl m" + std::to_string(m) + "\nf 1/1/1 2/1/1 3/1/1\n";
    return text;
}

struct WriterCase {
    const char* name;
    void (*writer)(Job&, const std::string&);
    int16_t meshType;
    const char* file;
    const char* texturePrefix;  // of the last material's texture, followed by its name; nullptr: none written
};

constexpr const char* kTexture = "Marlquin_Texture_Marlquin";
const WriterCase kWriters[] = {
    {"trimap", ExportPOVMesh, 0, "/out/figure.inc", kTexture},
    {"uvpov_triangles", ExportPOVMesh, 1, "/out/figure.inc", kTexture},
    {"uvpov_faces", WriteuvPOVMesh, 1, "/out/figure.inc", kTexture},
    {"mesh2", WriteuvPOVMesh2, 2, "/out/figure.inc", kTexture},
    {"pov37_mesh2", WritePOV37Mesh2, 4, "/out/figure.inc", "figure_"},
    {"trimap_scene", WriteuvPOVHeader, 0, "/out/figure.pov", kTexture},
    {"megapov_scene", WriteuvPOVHeader, 1, "/out/figure.pov", kTexture},
    {"pov37_scene", WriteuvPOVHeader, 4, "/out/figure.pov", nullptr},
    {"obese", WritePOV_ObeseFaces, 1, "/out/figureObese.pov", nullptr},
};

// One folder serves both counts: it is created before the first test of the suite and deleted
// after the last. The count in the source's file name keeps the two OBJ files apart.
class NameLimits : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { folder_ = new TempFolder; }
    static void TearDownTestSuite() { delete folder_; }
    static TempFolder* folder_;
};
TempFolder* NameLimits::folder_ = nullptr;

TEST_P(NameLimits, EveryWriterReachesTheLastMaterial) {
    const int materials = GetParam();
    const std::string source = folder_->write("figure" + std::to_string(materials) + ".obj", objWithMaterials(materials));
    const std::string last = "m" + std::to_string(materials - 1);
    for (const WriterCase& c : kWriters) {
        SCOPED_TRACE(c.name);
        // Every writer starts from a fresh job and its own read, so nothing an earlier writer left
        // in the store or run state can help or disturb it.
        MemoryJob j;
        j.run.MeshType = c.meshType;
        ReadOBJ(j.job, source);
        ASSERT_EQ(j.store.MaterialCount(), materials);
        c.writer(j.job, "/out/figure");
        // This must stop the test on failure, because file() looks the path up with at(), which
        // throws for a file that was not written.
        ASSERT_TRUE(j.has(c.file));
        if (c.texturePrefix) {
            // Numbering starts at m0, so the last of 32,767 is m32766. No other material's name
            // begins with that text, so a match can only come from the last one.
            EXPECT_NE(j.file(c.file).find(c.texturePrefix + last), std::string::npos);
        }
    }
}

// 32,767 is the largest value an int16_t holds; a 16-bit loop counter that has to step past it
// would wrap.
INSTANTIATE_TEST_SUITE_P(Counts, NameLimits, ::testing::Values(32766, 32767));

TEST(NameLimit, The32768thMaterialIsAnOverflowOfTheReader) {
    TempFolder folder;
    const std::string source = folder.write("figure.obj", objWithMaterials(32768));
    MemoryJob j;
    try {
        ReadOBJ(j.job, source);
        ADD_FAILURE() << "the read ended without an error";
    } catch (const ConversionError& error) {
        // The error names the usemtl line that brings in m32767, the 32,768th name: 5 + 2 * 32767
        // + 1 = 65540.
        EXPECT_EQ(error.description(), source + ":" + std::to_string(5 + 2 * 32767 + 1) +
                                           ": Overflow: the number of distinct names is too large");
    }
    // The procedure name is still set after the throw, which shows where the read stopped.
    EXPECT_EQ(j.run.CurrentProcedure, "in AddMaterial");
}

}  // namespace
}  // namespace marlquin::testing
