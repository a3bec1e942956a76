// Every OBJ file of the real-world corpus reads cleanly into a consistent store, but for the few
// known bad ones, which end in an error naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "run/error.h"
#include "mesh/reader.h"
#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

namespace fs = std::filesystem;

bool isObjFile(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".obj";
}

void expectConsistent(const MeshStore& s) {
    for (int32_t f = 1; f <= s.FaceCount(); ++f)
        ASSERT_LE(static_cast<std::size_t>(s.Faces[f].firstCorner) + static_cast<std::size_t>(s.Faces[f].NumVertices), s.Corners.size());
    for (int32_t t = 1; t <= s.TriangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const Corner& c = s.corner(s.Triangles[t], k);
            ASSERT_GE(c.vertex, 1);
            ASSERT_LE(c.vertex, s.VertexCount());
        }
}

// The corpus files that may end in an error (which must name the file), and those that hold no
// mesh at all; every other file reads without an error and gives vertices.
// A UTF-16 file is no OBJ text: its reading ends in the error report.
const std::set<std::string> kMayFail{"assimp-testmodels/invalid/malformed.obj", "assimp-testmodels/OBJ/box_UTF16BE.obj"};
const std::set<std::string> kEmpty{"assimp-testmodels/invalid/empty.obj"};

struct Counts {
    int32_t vertices, triangles;
};
const std::map<std::string, Counts> kKnownCounts{
    {"assimp-testmodels/OBJ/box.obj", {8, 12}},
    {"assimp-testmodels/OBJ/box_without_lineending.obj", {8, 12}},
    {"assimp-testmodels/OBJ/concave_polygon.obj", {64, 62}},
    {"assimp-testmodels/OBJ/testline.obj", {8, 0}},
    {"npm/teapot/teapot.obj", {792, 992}},
};

TEST(Corpus, EveryFileReadsCleanlyButTheKnownBadOnes) {
    const fs::path corpus = MARLQUIN_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    std::set<std::string> failed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || !isObjFile(entry.path())) continue;
        ++files;
        const std::string name = fs::relative(entry.path(), corpus).generic_string();
        SCOPED_TRACE(name);
        testing::JobFixture f;
        InitialiseDataStore(f.job);
        try {
            ReadOBJ(f.job, entry.path().string());
        } catch (const ConversionError& error) {
            failed.insert(name);
            EXPECT_TRUE(kMayFail.contains(name)) << error.description();
            EXPECT_NE(std::string(error.description()).find(entry.path().string()), std::string::npos) << error.description();
            continue;
        }
        expectConsistent(f.store);
        if (kEmpty.contains(name)) EXPECT_EQ(f.store.VertexCount(), 0);
        else EXPECT_GT(f.store.VertexCount(), 0);
        if (auto known = kKnownCounts.find(name); known != kKnownCounts.end()) {
            EXPECT_EQ(f.store.VertexCount(), known->second.vertices);
            EXPECT_EQ(f.store.TriangleCount(), known->second.triangles);
        }
    }
    EXPECT_GT(files, 40);
    EXPECT_LE(failed.size(), kMayFail.size());
}

}  // namespace
}  // namespace marlquin
