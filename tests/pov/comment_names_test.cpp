// A group or material name longer than 1,000 bytes is cut to its first 1,000 in the comment lines
// that repeat it at every block; the texture identifiers keep it whole.
#include <gtest/gtest.h>

#include <string>

#include "pov/writers.h"
#include "tests/pov/pov_test_support.h"

namespace marlquin::testing {
namespace {

const std::string kLongGroup = "g" + std::string(1499, 'x');
const std::string kLongMaterial = std::string(1200, 'M') + "\xC3\xA4";  // over the limit, whatever the bytes

// Two blocks of pentagons (so that the obese scene outlines them) in the long names.
void buildLongNamedMesh(MeshBuilder& mesh) {
    mesh.v(0, 0, 0).v(1, 0, 0).v(1, 1, 0).v(0.5, 1.5, 0).v(0, 1, 0);
    mesh.vn(0, 0, 1).vt(0, 0);
    mesh.g(kLongGroup).usemtl(kLongMaterial);
    mesh.fan({1, 2, 3, 4, 5}, 1, 1);
    mesh.usemtl("short");
    mesh.fan({1, 2, 3, 4, 5}, 1, 1);
    mesh.usemtl(kLongMaterial);
    mesh.fan({1, 2, 3, 4, 5}, 1, 1);
    mesh.triangulate();
}

struct CommentCase {
    const char* name;
    void (*writer)(Job&, const std::string&);
    int16_t meshType;
    const char* file;
    int longComments;  // comment lines that name one of the long names
};

class CommentNames : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentNames, LongNamesAreCutInCommentsOnly) {
    const CommentCase& c = GetParam();
    MemoryJob j;
    buildLongNamedMesh(j.mesh);
    j.run.MeshType = c.meshType;
    c.writer(j.job, "/out/figure");
    const std::string& text = j.file(c.file);
    int cutComments = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string_view line(text.data() + at, end - at);
        at = end + 2;
        if (!line.starts_with("//") || !line.ends_with("...")) continue;
        const std::string_view name = line.substr(line.size() - 1003, 1000);
        EXPECT_TRUE(kLongGroup.starts_with(name) || kLongMaterial.starts_with(name)) << line.substr(0, 40);
        EXPECT_LE(line.size(), std::string_view("// Material ").size() + 1003) << line.substr(0, 40);
        ++cutComments;
    }
    EXPECT_EQ(cutComments, c.longComments);
    if (c.writer != WritePOV_ObeseFaces) {  // the identifier keeps every letter and digit of the name
        EXPECT_NE(text.find("Marlquin_Texture_Marlquin" + kLongMaterial.substr(0, 1200) + "}"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, CommentNames,
    ::testing::Values(CommentCase{"TriMap", ExportPOVMesh, 0, "/out/figure.inc", 7},
                      CommentCase{"UvPovTriangles", ExportPOVMesh, 1, "/out/figure.inc", 5},
                      CommentCase{"UvPovFaces", WriteuvPOVMesh, 1, "/out/figure.inc", 5},
                      CommentCase{"Obese", WritePOV_ObeseFaces, 1, "/out/figureObese.pov", 5}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace marlquin::testing
