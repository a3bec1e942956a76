// Every OBJ file of the real-world corpus reads, or ends in a clear error, with a consistent store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "mesh/error.h"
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

TEST(Corpus, EveryFileReadsOrEndsInAnError) {
    const fs::path corpus = MARLQUIN_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || !isObjFile(entry.path())) continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        testing::JobFixture f;
        InitialiseDataStore(f.job);
        try {
            ReadOBJ(f.job, entry.path().string());
            expectConsistent(f.store);
        } catch (const ConversionError& error) {
            EXPECT_NE(std::string(error.description()).find(entry.path().string()), std::string::npos) << error.description();
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace marlquin
