// The bundled example, converted through the driver in every dialect and rendered by POV-Ray 3.7:
// each picture must show the figure, and in the POV-Ray 3.7 dialect the shirt must show its
// image, mapped by the texture coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/driver.h"
#include "core/render.h"
#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The share of the picture's pixels that differ from the background, seen in its top left corner.
double shareShowingTheMesh(const Picture& picture) {
    const Rgb background = picture.at(0, 0);
    int differing = 0;
    for (const Rgb& pixel : picture.pixels) differing += !(pixel == background);
    return static_cast<double>(differing) / static_cast<double>(picture.pixels.size());
}

std::string withoutVersionLine(const std::string& text) {
    EXPECT_EQ(text.rfind("#version unofficial", 0), 0u) << text.substr(0, 80);
    return text.substr(text.find("\r\n") + 2);
}

// A 1 x 1 dark blue Targa image for the base texture of the dialects that need one.
const std::string kMarlquinTga("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\x90\x30\x20", 21);

class Example : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
        for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
            std::filesystem::copy_file(std::string(MARLQUIN_SOURCE_DIR "/examples/") + name, folder.file(name));
    }

    void convert(int16_t meshType, CameraView view = CameraView::Automatic) {
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = meshType;
        f.run.View = view;
        f.run.OverwriteAnswer = true;
        const std::vector<std::string> sources{folder.file("figure.obj")};
        ASSERT_EQ(Execute_Procedure(f.job, sources), RunOutcome::Done) << ::testing::PrintToString(f.ui.texts());
    }

    Picture render(const std::string& pictureName, std::vector<std::string> libraryPaths = {}, bool antialias = true) {
        RenderRequest request;
        request.antialias = antialias;
        request.scene = folder.file("figure.pov");
        request.output = folder.file(pictureName);
        request.width = kWidth;
        request.height = kHeight;
        request.timeLimit = 120s;
        request.libraryPaths = std::move(libraryPaths);
        const RenderResult result = renderScene(request);
        EXPECT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
        const Picture picture = decodePng(folder.read(pictureName));
        EXPECT_EQ(picture.width, kWidth) << pictureName << " is not a PNG picture of the size asked for";
        EXPECT_EQ(picture.height, kHeight);
        return picture;
    }

    TempFolder folder;
};

struct DialectCase {
    const char* name;
    int16_t meshType;
    bool versionLinesRemoved;  // as a POV-Ray 3.7 user removes them; the example's corners all
                               // have normals and texture coordinates, which mesh2 needs there
    bool trimapOnLibraryPath;
};

void PrintTo(const DialectCase& c, std::ostream* out) { *out << c.name; }

class ExampleInEveryDialect : public Example, public ::testing::WithParamInterface<DialectCase> {};

TEST_P(ExampleInEveryDialect, RendersAndShowsTheFigure) {
    const DialectCase& c = GetParam();
    convert(c.meshType);
    if (HasFatalFailure()) return;
    if (c.versionLinesRemoved)
        for (const char* name : {"figure.inc", "figure.pov"}) folder.write(name, withoutVersionLine(folder.read(name)));
    // The POV-Ray 3.7 scene does without Marlquin.tga (its base texture is then grey).
    if (c.meshType != 4) folder.write("Marlquin.tga", kMarlquinTga);
    std::vector<std::string> libraryPaths;
    if (c.trimapOnLibraryPath) libraryPaths.push_back(MARLQUIN_SOURCE_DIR "/examples");

    const Picture picture = render("figure.png", libraryPaths);
    if (picture.pixels.empty()) return;
    // The figure and its floor tile fill 5.6 % of the picture, the tile alone about 2 %.
    EXPECT_GT(shareShowingTheMesh(picture), 0.04);
}

const DialectCase kDialects[] = {
    {"TriMap", 0, false, true},
    {"uvPOV", 1, true, false},
    {"mesh2", 2, true, false},
    {"PovRay37", 4, false, false},
};

INSTANTIATE_TEST_SUITE_P(Dialects, ExampleInEveryDialect, ::testing::ValuesIn(kDialects),
                         [](const ::testing::TestParamInfo<DialectCase>& param) { return param.param.name; });

// The shirt is a cylinder whose texture coordinates run from u 0 to 1 around it and from v 0 at
// its foot to 1 at its top; the camera in front sees u 0.5 on its left to u 0 on its right. uvtest.png's
// red grows with u and its green with v, over a blue that stays: the ratio of a colour to blue
// does not depend on the light. Without the image the shirt takes its white Kd colour, so the
// pixels that differ between the two pictures are the shirt's.
struct ShirtPixel {
    int x, y;
    Rgb mapped, plain;
};

template <class Select>
double meanOverBlue(const std::vector<ShirtPixel>& shirt, int Rgb::*colour, Select select) {
    double sum = 0;
    int count = 0;
    for (const ShirtPixel& p : shirt)
        if (select(p)) sum += p.mapped.*colour / (p.mapped.blue + 1.0), ++count;
    return count > 0 ? sum / count : 0;
}

TEST_F(Example, TheShirtShowsItsImageAndItsColourWhenTheImageIsGone) {
    convert(4, CameraView::Front);
    if (HasFatalFailure()) return;
    // Without anti-aliasing, so that the pixels that differ are the shirt's alone.
    const Picture mapped = render("mapped.png", {}, false);
    std::filesystem::remove(folder.file("uvtest.png"));
    const Picture plain = render("plain.png", {}, false);
    if (mapped.pixels.empty() || plain.pixels.empty()) return;

    std::vector<ShirtPixel> shirt;
    int left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (mapped.at(x, y) == plain.at(x, y)) continue;
            shirt.push_back({x, y, mapped.at(x, y), plain.at(x, y)});
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(shirt.size(), 100u) << "the shirt covers too few pixels to be seen";
    for (const ShirtPixel& p : shirt)
        ASSERT_TRUE(p.plain.red == p.plain.green && p.plain.green == p.plain.blue)
            << "without its image the shirt is not its white Kd colour at " << p.x << "," << p.y;

    const int quarterWidth = (right - left + 1) / 4, quarterHeight = (bottom - top + 1) / 4;
    const double redOnTheLeft = meanOverBlue(shirt, &Rgb::red, [&](const ShirtPixel& p) { return p.x < left + quarterWidth; });
    const double redOnTheRight = meanOverBlue(shirt, &Rgb::red, [&](const ShirtPixel& p) { return p.x > right - quarterWidth; });
    const double greenAtTheTop = meanOverBlue(shirt, &Rgb::green, [&](const ShirtPixel& p) { return p.y < top + quarterHeight; });
    const double greenAtTheFoot =
        meanOverBlue(shirt, &Rgb::green, [&](const ShirtPixel& p) { return p.y > bottom - quarterHeight; });
    EXPECT_GT(redOnTheLeft, 2 * redOnTheRight) << "red does not grow with u";
    EXPECT_GT(greenAtTheTop, 2 * greenAtTheFoot) << "green does not grow with v";
    EXPECT_GT(greenAtTheTop, 2.0) << "the top of the shirt lacks the image's strong green at v near 1 (255 over 80)";
}

}  // namespace
}  // namespace marlquin::testing
