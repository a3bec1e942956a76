// The POV-Ray 3.7 conversion as a user sees it: small models from tests/data/render converted
// through the driver, rendered by POV-Ray 3.7, and the pictures measured.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/core/driver.h"
#include "app/core/render.h"
#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

struct Settings {
    // The negative default gives the picture that the sphere test calls flat; that test passes 60
    // to have the mesh smoothed.
    double crease = -1;
    CameraView view = CameraView::Automatic;
};

// Where the model is: the pixels that differ from the top left corner's.
struct Coverage {
    double share = 0;                // of all pixels
    double widthShare = 0, heightShare = 0;  // of the box around them
    int width = 0, height = 0;       // that box, in pixels
};

// The top left corner must show background, so a model that reaches it would be measured wrongly.
// The box starts inside out, with left at the width and right at -1, so the first differing pixel
// sets all four sides.
Coverage coverageOf(const Picture& p) {
    const Rgb background = p.at(0, 0);
    int left = p.width, right = -1, top = p.height, bottom = -1, count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            // The three channel differences are added up: 4, 4 and 3 make 11 and still count as
            // background, 4, 4 and 4 make 12 and count as the model.
            if (std::abs(c.red - background.red) + std::abs(c.green - background.green) + std::abs(c.blue - background.blue) < 12)
                continue;
            ++count, left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Without a differing pixel the box is still inside out, so zeros are returned instead of
    // negative sizes.
    if (count == 0) return {};
    // Both edges belong to the box, hence the added one: left 40 and right 119 are 80 pixels, a
    // width share of 0.5 in a picture 160 wide.
    return {static_cast<double>(count) / (p.width * p.height), (right - left + 1.0) / p.width, (bottom - top + 1.0) / p.height,
            right - left + 1, bottom - top + 1};
}

// The share of pixels where the pictures differ by more than a few levels in some colour.
double shareDiffering(const Picture& a, const Picture& b) {
    // Pictures that are empty or differ in size count as wholly different, which fails every check
    // for likeness and avoids a division by zero.
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb p = a.pixels[i], q = b.pixels[i];
        // The largest channel difference decides, and the comparison adds 0 or 1: a pixel off by 6
        // is the same, one off by 7 differs.
        differing += std::max({std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)}) > 6;
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

// The average difference per channel, in colour levels: a single pixel off by 3, 0 and 6 gives 3.
// Unlike shareDiffering it checks no sizes, so both pictures must be equally large and not empty.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i].red - b.pixels[i].red) + std::abs(a.pixels[i].green - b.pixels[i].green) +
               std::abs(a.pixels[i].blue - b.pixels[i].blue);
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

int brightest(const Picture& p) {
    int most = 0;
    for (const Rgb& c : p.pixels) most = std::max({most, c.red, c.green, c.blue});
    return most;
}

class RenderQuality : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test here has to look for povray
        // itself.
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
        // The tests work on copies because the converted files and pictures are written next to
        // the models, and some tests rewrite them.
        for (const auto& entry : std::filesystem::directory_iterator(MARLQUIN_TEST_DATA "/render"))
            std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename().string()));
        std::filesystem::copy_file(MARLQUIN_SOURCE_DIR "/examples/uvtest.png", folder.file("uvtest.png"));
    }

    // Converts NAME.obj into NAME.inc and NAME.pov; what the user was told.
    std::vector<std::string> convert(const std::string& name, Settings settings = {}) {
        // A new fixture for each conversion keeps the settings and messages of one from reaching
        // the next.
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = 4;
        // Needed because a test may convert the same model twice, as the materials test does with
        // matte.
        f.run.OverwriteAnswer = true;
        f.run.SmoothingCrease = settings.crease;
        f.run.View = settings.view;
        const std::vector<std::string> sources{folder.file(name + ".obj")};
        EXPECT_EQ(Execute_Procedure(f.job, sources), RunOutcome::Done) << ::testing::PrintToString(f.ui.texts());
        return f.ui.texts();
    }

    // Expects NAME.pov in the folder, from convert or written by the test. A failed rendering is
    // recorded without ending the test, since a function that returns a value cannot use the
    // ASSERT macros.
    Picture render(const std::string& scene, int width = 160, int height = 120) {
        RenderRequest request;
        request.scene = folder.file(scene + ".pov");
        request.output = folder.file(scene + ".png");
        request.width = width;
        request.height = height;
        request.timeLimit = 120s;
        const RenderResult result = renderScene(request);
        EXPECT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
        return decodePng(folder.read(scene + ".png"));
    }

    Picture convertAndRender(const std::string& name, Settings settings = {}, int width = 160, int height = 120) {
        convert(name, settings);
        return render(name, width, height);
    }

    TempFolder folder;
};

// POV-Ray 3.7's mesh2 needs an index for every triangle: the faces without texture coordinates
// or normals must not cost the others theirs.
TEST_F(RenderQuality, FacesWithAndWithoutCoordinatesRenderAsTheyDoApart) {
    convert("mixed_quad");
    convert("mixed_triangle");
    const Picture mixed = convertAndRender("mixed");
    std::string scene = folder.read("mixed.pov");
    const std::string include = "#include \"mixed.inc\"";
    // Only the include line of the mixed scene is exchanged, so camera and lights stay the same
    // and any difference comes from the meshes. Should the line be absent, replace throws and the
    // test fails.
    scene.replace(scene.find(include), include.size(), "#include \"mixed_quad.inc\"\n#include \"mixed_triangle.inc\"");
    folder.write("apart.pov", scene);
    const Picture apart = render("apart");
    // Guards against two blank pictures, which would agree perfectly.
    EXPECT_GT(coverageOf(apart).share, 0.2);
    EXPECT_LT(shareDiffering(mixed, apart), 0.005);
}

TEST_F(RenderQuality, ADoubleSidedModelRendersAsItsOneSide) {
    EXPECT_THAT(convert("double_sided"), Contains("double_sided.obj: 6 reversed copies of faces left out"));
    const Picture twice = render("double_sided");
    const Picture once = convertAndRender("one_sided");
    EXPECT_GT(coverageOf(once).share, 0.2);
    EXPECT_LT(shareDiffering(twice, once), 0.005);
}

TEST_F(RenderQuality, MaterialsLookAsTheirLibrariesSay) {
    const std::vector<std::string> told = convert("clear");
    EXPECT_THAT(told, Contains(HasSubstr("\"Opaque\" in looks.mtl would be fully transparent (Tr 1)")));
    EXPECT_GT(coverageOf(render("clear")).share, 0.3) << "Tr 1 alone is opaque";

    const Picture names = convertAndRender("looks");
    int red = 0, blue = 0;
    // Each pixel adds 0 or 1 to each count. The limit of 1000 below is about 5 % of the 19200
    // pixels of a 160 by 120 picture.
    for (const Rgb& c : names.pixels) red += c.red > 150 && c.blue < 60, blue += c.blue > 150 && c.red < 60;
    EXPECT_GT(red, 1000) << "skin-1 is red";
    EXPECT_GT(blue, 1000) << "skin_1 is blue, not skin-1's red";

    const Picture matte = convertAndRender("matte");
    EXPECT_GT(brightest(convertAndRender("shiny")), brightest(matte) + 40) << "Ks and Ns give a highlight";
    // Half of matte's coverage is expected, give or take a quarter of that half: if matte covers
    // 0.4 of the picture, masked must cover between 0.15 and 0.25.
    EXPECT_NEAR(coverageOf(convertAndRender("masked")).share, coverageOf(matte).share / 2, coverageOf(matte).share / 8)
        << "map_d's dark half is clear";
    EXPECT_GT(shareDiffering(convertAndRender("bumpy"), convertAndRender("matte")), 0.1) << "map_Bump shows";
}

struct FramingCase {
    const char* model;
    CameraView view;
    int width, height;
    double modelWidthOverHeight;  // as the view sees it; 0 to leave unchecked
};

void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.model << " view " << static_cast<int>(c.view) << " " << c.width << "x" << c.height;
}

// RenderQuality brings the folder, the helpers and the skip without povray; the second base only
// adds GetParam.
class Framing : public RenderQuality, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, TheModelFillsAboutFiveSixthsOfThePictureInItsProportions) {
    const FramingCase& c = GetParam();
    const Coverage covered = coverageOf(convertAndRender(c.model, {.view = c.view}, c.width, c.height));
    // The larger share belongs to the direction that limits the framing. The box 0.5 wide and 1.8
    // tall at five sixths of 120 pixels is 100 tall and about 28 wide, so its height share is 0.83
    // and its width share only 0.17.
    const double filled = std::max(covered.widthShare, covered.heightShare);
    EXPECT_GT(filled, 0.75);
    EXPECT_LT(filled, 0.92);
    if (c.modelWidthOverHeight > 0) {
        // Pixels are compared and not shares, because shares change with the picture's own
        // proportions. The tolerance is 15 % of the expected ratio.
        EXPECT_NEAR(static_cast<double>(covered.width) / covered.height, c.modelWidthOverHeight, 0.15 * c.modelWidthOverHeight);
    }
}

// The wide and the upright picture sizes check that the framing follows the picture's shape; the
// box's height is the limit in all three.
INSTANTIATE_TEST_SUITE_P(Views, Framing, ::testing::Values(
    // A standing box far from the origin, 0.5 wide and 1.8 tall, at any picture size
    FramingCase{"standing_far", CameraView::Automatic, 160, 120, 0.5 / 1.8},
    FramingCase{"standing_far", CameraView::Automatic, 320, 120, 0.5 / 1.8},
    FramingCase{"standing_far", CameraView::Automatic, 90, 160, 0.5 / 1.8},
    FramingCase{"standing_far", CameraView::Side, 160, 120, 0},
    FramingCase{"standing_far", CameraView::Top, 160, 120, 0},
    FramingCase{"standing_far", CameraView::ThreeQuarter, 160, 120, 0},
    // A panel in the YZ plane, which the front shows edge-on, is seen face-on: 2 wide, 1.5 tall
    FramingCase{"panel_yz", CameraView::Automatic, 160, 120, 2 / 1.5}));

TEST_F(RenderQuality, AWhiteFaceTowardTheCameraIsWhiteAndAGreyOneStandsOut) {
    const Picture p = convertAndRender("white_square");
    const Rgb background = p.at(0, 0);
    // The white square is on the left of the picture's middle, the grey one on its right.
    const Rgb white = p.at(p.width * 3 / 10, p.height / 2);
    // In a picture of 160 by 120 the two samples lie at x 48 and x 112 on row 60.
    const Rgb grey = p.at(p.width * 7 / 10, p.height / 2);
    // The weakest channel must exceed 229.5, so a tinted white fails as well as a dim one.
    EXPECT_GT(std::min({white.red, white.green, white.blue}), 0.9 * 255) << white.red;
    EXPECT_GT(grey.red - background.red, 60);
    EXPECT_LT(grey.red, white.red - 40);
}

TEST_F(RenderQuality, AMeshWithoutNormalsIsSmoothedUpToTheCrease) {
    // The sphere that brings its own normals is the reference. The smoothed one must come at least
    // twice as close to it as the flat one, and differ visibly in under 5 % of the pixels.
    const Picture exact = convertAndRender("sphere_normals");
    const Picture flat = convertAndRender("sphere");
    const Picture smooth = convertAndRender("sphere", {.crease = 60});
    EXPECT_GT(meanDifference(flat, exact), 2 * meanDifference(smooth, exact));
    EXPECT_LT(shareDiffering(smooth, exact), 0.05);
}

}  // namespace
}  // namespace marlquin::testing
