// render --camera: the picture is taken from where the camera is said to stand, in the model's own
// coordinates, so that each side of a cube of six colours shows from its side; a camera looking
// past the model shows it off the middle; the camera of a named view renders that view's picture.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/driver.h"
#include "pov/camera.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

// A cube from -1 to 1, each side of its own colour: +X red, -X cyan, +Y green, -Y magenta, +Z blue,
// -Z yellow.
constexpr const char* kCube =
    "mtllib cube.mtl\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "usemtl px\nf 2 3 7 6\nusemtl nx\nf 1 5 8 4\nusemtl py\nf 4 8 7 3\nusemtl ny\nf 1 2 6 5\n"
    "usemtl pz\nf 5 6 7 8\nusemtl nz\nf 1 4 3 2\n";
constexpr const char* kCubeMaterials =
    "newmtl px\nKd 1 0 0\nnewmtl nx\nKd 0 1 1\nnewmtl py\nKd 0 1 0\nnewmtl ny\nKd 1 0 1\n"
    "newmtl pz\nKd 0 0 1\nnewmtl nz\nKd 1 1 0\n";

class view3dCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "POV-Ray is not installed";
        folder.write("cube.obj", kCube);
        folder.write("cube.mtl", kCubeMaterials);
    }
    // The picture of a render with these arguments, 64 x 48.
    Picture render(const std::string& arguments) {
        const std::string command = "cd '" + folder.path() + "' && '" MARLQUIN_CLI "' render -q -y --size 64x48 -o pic.png " +
                                    arguments + " cube.obj </dev/null >/dev/null 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments << ": " << folder.read("stderr.txt");
        return decodePng(folder.read("pic.png"));
    }
    TempFolder folder;
};

// The colour's strong channels, as red, green and blue bits.
int hueOf(const Rgb& c) {
    const int most = std::max({c.red, c.green, c.blue});
    return (c.red > most / 2 ? 4 : 0) | (c.green > most / 2 ? 2 : 0) | (c.blue > most / 2 ? 1 : 0);
}

TEST_F(view3dCommandLine, EachSideShowsFromItsSide) {
    struct Case {
        const char* camera;
        int hue;
    };
    for (const Case& c : {Case{"6,0,0:0,0,0", 4}, Case{"-6,0,0:0,0,0", 3}, Case{"0,6,0:0,0,0", 2}, Case{"0,-6,0:0,0,0", 5},
                          Case{"0,0,6:0,0,0", 1}, Case{"0,0,-6:0,0,0", 6}, Case{"0.5,0.3,6:0,0,0:20", 1}}) {
        const Picture picture = render(std::string("--camera ") + c.camera);
        ASSERT_EQ(picture.width, 64) << c.camera;
        EXPECT_EQ(hueOf(picture.at(32, 24)), c.hue) << c.camera;
    }
}

TEST_F(view3dCommandLine, ACameraLookingPastTheModelShowsItAside) {
    // Looking at a point to the right of the cube, which shows left of the middle; with +Z up the
    // camera at -Y sees the magenta side, upright.
    const Picture picture = render("--up z --camera 0,-8,0:3,0,0");
    ASSERT_EQ(picture.width, 64);
    const Rgb background = picture.at(32, 24);
    EXPECT_EQ(hueOf(background), 7) << "grey in the middle";
    int left = 0, right = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (hueOf(picture.at(x, y)) == 5) ++(x < 32 ? left : right);
    EXPECT_GT(left, 20);
    EXPECT_EQ(right, 0);
}

TEST_F(view3dCommandLine, TheCameraOfANamedViewRendersThatView) {
    JobFixture f;
    readSource(f.job, folder.file("cube.obj"));
    for (const auto& [view, name] : {std::pair{CameraView::ThreeQuarter, "three-quarter"}, std::pair{CameraView::Top, "top"}}) {
        const Picture named = render(std::string("--view ") + name);
        const Picture camera = render("--camera " + textOf(namedView(f.store, view, UpAxis::Y, 64.0 / 48)));
        ASSERT_EQ(named.pixels.size(), camera.pixels.size());
        int differing = 0;
        for (std::size_t i = 0; i < named.pixels.size(); ++i) {
            const Rgb a = named.pixels[i], b = camera.pixels[i];
            if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 12) ++differing;
        }
        EXPECT_LT(differing, 20) << name;
    }
}

}  // namespace
}  // namespace marlquin::testing
