// The POV-Ray 3.7 scene's view and lights as POV-Ray renders them: a model flat in its up axis is
// seen from above by default, whichever axis is up, and the highlight of a shiny sphere lies
// toward the key light, above and to the left of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/driver.h"
#include "core/render.h"
#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 160, kHeight = 120;

bool isRed(const Rgb& c) { return c.red > 100 && c.green < 60 && c.blue < 60; }
bool isBlue(const Rgb& c) { return c.blue > 100 && c.red < 60 && c.green < 60; }

class ViewContract : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed";
        folder.write("looks.mtl", "newmtl red\nKd 0.9 0.05 0.05\nnewmtl blue\nKd 0.05 0.05 0.9\nnewmtl shiny\nKd 0.5 0.5 0.5\nKs 1 1 1\nNs 60\n");
    }
    // NAME.obj converted with the default view and rendered.
    Picture convertAndRender(const std::string& name, const std::string& obj, UpAxis up) {
        folder.write(name + ".obj", "mtllib looks.mtl\n" + obj);
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = 4;
        f.run.OverwriteAnswer = true;
        f.run.Up = up;
        EXPECT_EQ(Execute_Procedure(f.job, std::vector<std::string>{folder.file(name + ".obj")}), RunOutcome::Done)
            << ::testing::PrintToString(f.ui.texts());
        RenderRequest request;
        request.scene = folder.file(name + ".pov");
        request.output = folder.file(name + ".png");
        request.width = kWidth;
        request.height = kHeight;
        request.timeLimit = 120s;
        const RenderResult result = renderScene(request);
        EXPECT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
        return decodePng(folder.read(name + ".png"));
    }

    TempFolder folder;
};

struct Box {
    int count = 0, left = kWidth, right = -1, top = kHeight, bottom = -1;
    double width() const { return right - left + 1; }
    double height() const { return bottom - top + 1; }
};

Box boxOf(const Picture& p, bool (*select)(const Rgb&)) {
    Box box;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (select(p.at(x, y))) ++box.count, box.left = std::min(box.left, x), box.right = std::max(box.right, x),
                                   box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    return box;
}

// A quad of the four corners, in a material.
std::string quad(const std::string& material, const std::string& corners, int first) {
    return corners + "usemtl " + material + "\nf " + std::to_string(first) + " " + std::to_string(first + 1) + " " +
           std::to_string(first + 2) + " " + std::to_string(first + 3) + "\n";
}

// A sheet 2 by 1.5, red on its upper side and blue on its lower one, a hundredth apart: flat
// well below a fiftieth of its size.
TEST_F(ViewContract, AModelFlatInItsUpAxisIsSeenFromAbove) {
    const struct {
        const char* name;
        UpAxis up;
        std::string obj;
    } sheets[] = {
        {"flat_y", UpAxis::Y,
         quad("red", "v 0 0.01 0\nv 2 0.01 0\nv 2 0.01 1.5\nv 0 0.01 1.5\n", 1) + quad("blue", "v 0 0 0\nv 2 0 0\nv 2 0 1.5\nv 0 0 1.5\n", 5)},
        {"flat_z", UpAxis::Z,
         quad("red", "v 0 0 0.01\nv 2 0 0.01\nv 2 1.5 0.01\nv 0 1.5 0.01\n", 1) + quad("blue", "v 0 0 0\nv 2 0 0\nv 2 1.5 0\nv 0 1.5 0\n", 5)},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const Picture picture = convertAndRender(sheet.name, sheet.obj, sheet.up);
        ASSERT_EQ(picture.width, kWidth);
        const Box red = boxOf(picture, isRed);
        EXPECT_EQ(boxOf(picture, isBlue).count, 0) << "seen from below";
        ASSERT_GT(red.count, kWidth * kHeight / 4);
        // From straight above, the sheet shows its own proportions; from the side it would look
        // far flatter.
        const double shown = std::max(red.width(), red.height()) / std::min(red.width(), red.height());
        EXPECT_NEAR(shown, 2 / 1.5, 0.1) << red.width() << " by " << red.height();
    }
}

// The sphere of the render tests' data, with its exact normals.
std::string sphere() {
    std::ifstream in(MARLQUIN_TEST_DATA "/render/sphere_normals.obj", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sphere's brightest pixels, where it mirrors the light that gives highlights toward the
// camera, lie above its middle and to the left, toward the key light.
TEST_F(ViewContract, TheHighlightLiesTowardTheKeyLight) {
    const Picture picture = convertAndRender("shiny", "usemtl shiny\n" + sphere(), UpAxis::Y);
    ASSERT_EQ(picture.width, kWidth);
    auto luma = [](const Rgb& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
    double brightest = 0;
    for (const Rgb& c : picture.pixels) brightest = std::max(brightest, luma(c));
    double x = 0, y = 0;
    int count = 0;
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            if (luma(picture.at(column, row)) >= brightest - 4) x += column, y += row, ++count;
    ASSERT_GT(count, 0);
    x /= count, y /= count;
    // The sphere stands in the middle of the picture.
    EXPECT_LT(x, kWidth / 2.0 - 4) << "the highlight is not left of the middle";
    EXPECT_LT(y, kHeight / 2.0 - 4) << "the highlight is not above the middle";
}

}  // namespace
}  // namespace marlquin::testing
