// The dialects that today's POV-Ray (3.7) can read, rendered by it. The MegaPOV version line that
// opens the uvPOV and mesh2 files is a parse error there, so it is left out as a 3.7 user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::string rgb;  // three bytes a pixel, rows from the top
};

// The next word of a portable pixmap's header, past blanks and "#" comments.
std::string headerWord(std::istream& in) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    std::string word;
    in >> word;
    return word;
}

// A binary portable pixmap (P6) with a maximum of 255, as POV-Ray writes it with +FP.
Picture readPortablePixmap(const std::string& bytes) {
    std::istringstream in(bytes);
    Picture picture;
    const std::string magic = headerWord(in);
    picture.width = std::atoi(headerWord(in).c_str());
    picture.height = std::atoi(headerWord(in).c_str());
    const int maximum = std::atoi(headerWord(in).c_str());
    in.get();
    if (magic != "P6" || maximum != 255) return {};
    picture.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (picture.rgb.size() != 3u * picture.width * picture.height) return {};
    return picture;
}

struct Tally {
    int mesh = 0;  // pixels that are not the background's grey
    int hues = 0;  // of red, green, blue, the ones that stand out in some mesh pixel
};

Tally tallyOf(const Picture& picture) {
    Tally tally;
    bool standsOut[3] = {};
    for (std::size_t at = 0; at + 2 < picture.rgb.size(); at += 3) {
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(picture.rgb[at + k]);
        const bool grey = std::abs(c[0] - 128) <= 1 && std::abs(c[1] - 128) <= 1 && std::abs(c[2] - 128) <= 1;
        if (grey) continue;
        ++tally.mesh;
        for (int k = 0; k < 3; ++k)
            if (c[k] > 2 * c[(k + 1) % 3] + 8 && c[k] > 2 * c[(k + 2) % 3] + 8) standsOut[k] = true;
    }
    for (bool hue : standsOut) tally.hues += hue;
    return tally;
}

struct RenderCase {
    const char* name;
    void (*build)(MeshBuilder&);
    void (*writer)(Job&, const std::string&);
    int16_t meshType;
    bool includeHasVersionLine;
    int hues;  // of red, green and blue, those that the image map shows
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
                                "' && timeout 120 povray -D +W64 +H48 +FP +Ifigure.pov +Ofigure.ppm >povray.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("povray.log");
    const Picture picture = readPortablePixmap(folder.read("figure.ppm"));
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    // The mesh fills a good part of the picture in front of the grey background, mapped with the
    // image's colours where its texture coordinates span them.
    const Tally tally = tallyOf(picture);
    EXPECT_GT(tally.mesh, 64 * 48 / 20);
    EXPECT_EQ(tally.hues, c.hues);
}

const RenderCase kRenderCases[] = {
    {"uvPOV_from_faces", buildMixedMesh, WriteuvPOVMesh, 1, true, 3},
    {"uvPOV_from_triangles", buildMixedMesh, ExportPOVMesh, 1, false, 3},
    {"mesh2_with_normals_and_uvs", buildCompleteMesh, WriteuvPOVMesh2, 2, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Dialects, Render, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& param) { return param.param.name; });

}  // namespace
}  // namespace marlquin::testing
