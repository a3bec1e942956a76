// The POV-Ray 3.7 conversion as a user sees it: small models from tests/data/render converted
// through the driver, rendered by POV-Ray 3.7, and the pictures measured.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <span>
#include <tuple>
#include <sstream>

#include "core/animation.h"
#include "core/driver.h"
#include "core/preview.h"
#include "core/render.h"
#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

struct Settings {
    double crease = -1;
    CameraView view = CameraView::Automatic;
    UpAxis up = UpAxis::Y;
};

// The background's shade changes only with the height in the picture: at the left edge, where
// the models never reach, each row shows it.
Rgb backgroundOf(const Picture& p, int y) { return p.at(0, y); }

int colourDistance(const Rgb& a, const Rgb& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

bool showsTheModel(const Picture& p, int x, int y) { return colourDistance(p.at(x, y), backgroundOf(p, y)) >= 12; }

double luma(const Rgb& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }

// Where the model is: the pixels that differ from the background.
struct Coverage {
    double share = 0;                // of all pixels
    double widthShare = 0, heightShare = 0;  // of the box around them
    int width = 0, height = 0;       // that box, in pixels
    double centreRight = 0, centreUp = 0;  // of that box from the picture's middle, in shares of its width and height
};

Coverage coverageOf(const Picture& p) {
    int left = p.width, right = -1, top = p.height, bottom = -1, count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!showsTheModel(p, x, y)) continue;
            ++count, left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (count == 0) return {};
    return {static_cast<double>(count) / (p.width * p.height), (right - left + 1.0) / p.width, (bottom - top + 1.0) / p.height,
            right - left + 1, bottom - top + 1, (left + right + 1.0) / (2.0 * p.width) - 0.5,
            0.5 - (top + bottom + 1.0) / (2.0 * p.height)};
}

// The share of pixels where the pictures differ by more than a few levels in some colour.
double shareDiffering(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb p = a.pixels[i], q = b.pixels[i];
        differing += std::max({std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)}) > 6;
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i].red - b.pixels[i].red) + std::abs(a.pixels[i].green - b.pixels[i].green) +
               std::abs(a.pixels[i].blue - b.pixels[i].blue);
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// Of the pixels that show the model.
int brightest(const Picture& p) {
    int most = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (showsTheModel(p, x, y)) most = std::max({most, p.at(x, y).red, p.at(x, y).green, p.at(x, y).blue});
    return most;
}

int countWhere(const Picture& p, bool (*select)(const Rgb&)) {
    return static_cast<int>(std::count_if(p.pixels.begin(), p.pixels.end(), select));
}
bool isRed(const Rgb& c) { return c.red > 120 && c.green < 60 && c.blue < 60; }
bool isBlue(const Rgb& c) { return c.blue > 120 && c.red < 60 && c.green < 60; }
// Near white in every colour: within 2% of it.
bool isClipped(const Rgb& c) { return std::min({c.red, c.green, c.blue}) >= 250; }

class RenderQuality : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
        for (const auto& entry : std::filesystem::directory_iterator(MARLQUIN_TEST_DATA "/render"))
            std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename().string()));
        std::filesystem::copy_file(MARLQUIN_SOURCE_DIR "/examples/uvtest.png", folder.file("uvtest.png"));
    }

    // Converts NAME.obj into NAME.inc and NAME.pov; what the user was told.
    std::vector<std::string> convert(const std::string& name, Settings settings = {}) {
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = 4;
        f.run.OverwriteAnswer = true;
        f.run.SmoothingCrease = settings.crease;
        f.run.View = settings.view;
        f.run.Up = settings.up;
        const std::vector<std::string> sources{folder.file(name + ".obj")};
        EXPECT_EQ(Execute_Procedure(f.job, sources), RunOutcome::Done) << ::testing::PrintToString(f.ui.texts());
        return f.ui.texts();
    }

    Picture render(const std::string& scene, int width = 160, int height = 120) {
        RenderRequest request;
        request.scene = folder.file(scene + ".pov");
        request.output = folder.file(scene + ".png");
        request.width = width;
        request.height = height;
        request.timeLimit = 120s;
        const RenderResult result = renderScene(request);
        EXPECT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
        lastLog = result.log;
        return decodePng(folder.read(scene + ".png"));
    }

    Picture convertAndRender(const std::string& name, Settings settings = {}, int width = 160, int height = 120) {
        convert(name, settings);
        return render(name, width, height);
    }

    // NAME.obj: the sphere with its exact normals in a material of the library.
    void writeSphere(const std::string& name, const std::string& library, const std::string& material) {
        folder.write(name + ".obj", "mtllib " + library + "\nusemtl " + material + "\n" + folder.read("sphere_normals.obj"));
    }

    // NAME.obj: the square of matte.obj in another material of shine.mtl.
    void writeSquare(const std::string& name, const std::string& material) {
        std::string square = folder.read("matte.obj");
        square.replace(square.find("usemtl Matte"), 12, "usemtl " + material);
        folder.write(name + ".obj", square);
    }

    TempFolder folder;
    std::string lastLog;  // what POV-Ray printed for the last picture
};

bool warns(const std::string& log) { return log.find("Warning:") != std::string::npos; }

// Two models converted apart, each with its own library's "Material.001", in a scene of the
// user's own that includes both (one of them twice) under its own camera and light.
TEST_F(RenderQuality, ModelsIncludedSideBySideKeepTheirOwnMaterials) {
    folder.write("red.mtl", "newmtl Material.001\nKd 1 0 0\n");
    folder.write("blue.mtl", "newmtl Material.001\nKd 0 0 1\n");
    folder.write("red_box.obj", "mtllib red.mtl\n" + cubeText(0, 0, 0, 0.5, 1, "Material.001"));
    folder.write("blue_box.obj", "mtllib blue.mtl\n" + cubeText(5, 5, 5, 0.5, 1, "Material.001"));
    convert("red_box");
    convert("blue_box");
    folder.write("both.pov",
                 "#version 3.7;\n"
                 "global_settings { assumed_gamma 1.0 }\n"
                 "#include \"red_box.inc\"\n"
                 "#include \"blue_box.inc\"\n"
                 "#include \"red_box.inc\"\n"
                 "camera { location <0, 1, -5> look_at <0, 0, 0> }\n"
                 "light_source { <-4, 6, -8> rgb 1 }\n"
                 "object { red_box translate -red_box_centre - 1.2 * x }\n"
                 "object { blue_box translate -blue_box_centre + 1.2 * x }\n");
    const Picture both = render("both");
    EXPECT_FALSE(warns(lastLog)) << lastLog;
    int redLeft = 0, blueRight = 0, elsewhere = 0;
    for (int y = 0; y < both.height; ++y)
        for (int x = 0; x < both.width; ++x) {
            const bool left = x < both.width / 2;
            redLeft += left && isRed(both.at(x, y));
            blueRight += !left && isBlue(both.at(x, y));
            elsewhere += (left && isBlue(both.at(x, y))) || (!left && isRed(both.at(x, y)));
        }
    EXPECT_GT(redLeft, 500);
    EXPECT_GT(blueRight, 500);
    EXPECT_EQ(elsewhere, 0);

    render("red_box");  // the viewer beside the include
    EXPECT_FALSE(warns(lastLog)) << lastLog;
}

// A mesh without normals, as scans come: the frame of an animation and the preview that render
// makes of the same file are smoothed alike, with the settings each takes by default.
TEST_F(RenderQuality, AnAnimationsFrameLooksAsTheRenderOfItsFile) {
    for (const char* frame : {"scan_1.obj", "scan_2.obj"}) folder.write(frame, folder.read("sphere.obj"));
    JobFixture animating;
    animating.run.MeshType = 4;
    FrameOrder order = orderFrames({folder.file("scan_1.obj"), folder.file("scan_2.obj")});
    const Animation animation(folder.path(), "scan", std::move(order.frames));
    ASSERT_EQ(Animate(animating.job, animation, {.follow = true}), RunOutcome::Done) << ::testing::PrintToString(animating.ui.texts());
    RenderRequest frame;
    frame.scene = animation.scenePath();
    frame.output = folder.file("frame.png");
    frame.width = 160;
    frame.height = 120;
    frame.frame = RenderRequest::Frame{1, 2, 1};
    ASSERT_EQ(renderScene(frame).outcome, RenderOutcome::Rendered);

    JobFixture rendering;
    rendering.run.MeshType = 4;
    PreviewRequest preview;
    preview.source = folder.file("scan_1.obj");
    preview.render.output = folder.file("preview.png");
    preview.render.width = 160;
    preview.render.height = 120;
    ASSERT_EQ(renderPreview(rendering.job, preview).outcome, PreviewOutcome::Rendered);

    const Picture framed = decodePng(folder.read("frame.png")), previewed = decodePng(folder.read("preview.png"));
    EXPECT_GT(coverageOf(previewed).share, 0.1);
    EXPECT_LT(shareDiffering(framed, previewed), 0.005);
    // Flat, the same sphere differs by more than the two may.
    EXPECT_GT(shareDiffering(previewed, convertAndRender("sphere", {.crease = -1})), 0.05);
}

// A model whose image lies in a folder no POV-Ray 3.7 string can name (a letter outside ASCII),
// converted into another folder: without copies the plate shows its colour, and the warning says
// what keeps the texture; with them the image is beside the include under a plain name, and the
// square shows it.
TEST_F(RenderQuality, CopiedTexturesTravelWithTheModel) {
    const std::string source = "caf\xc3\xa9";
    std::filesystem::create_directories(folder.file(source));
    for (const char* out : {"plain", "copied"}) std::filesystem::create_directories(folder.file(out));
    folder.write(source + "/uvtest.png", folder.read("uvtest.png"));
    folder.write(source + "/plate.mtl", "newmtl Pattern\nKd 1 1 1\nmap_Kd uvtest.png\n");
    folder.write(source + "/plate.obj",
                 "mtllib plate.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                 "usemtl Pattern\nf 1/1 2/2 3/3 4/4\n");
    auto convertInto = [&](bool copies) {
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = 4;
        f.run.OverwriteAnswer = true;
        f.run.CopyTextures = copies;
        const Entry entry{folder.file(source + "/plate.obj"), folder.file(copies ? "copied/plate" : "plain/plate")};
        EXPECT_EQ(Execute_Procedure(f.job, std::span(&entry, 1)), RunOutcome::Done) << ::testing::PrintToString(f.ui.texts());
        return f.ui.texts();
    };
    // The colours of the picture's middle third.
    auto colours = [](const Picture& p) {
        std::set<std::tuple<int, int, int>> seen;
        for (int y = p.height / 3; y < 2 * p.height / 3; ++y)
            for (int x = p.width / 3; x < 2 * p.width / 3; ++x) seen.insert({p.at(x, y).red / 16, p.at(x, y).green / 16, p.at(x, y).blue / 16});
        return seen.size();
    };

    EXPECT_THAT(convertInto(false), Contains(HasSubstr("keeps its texture (--copy-textures")));
    const std::size_t plain = colours(render("plain/plate"));
    EXPECT_THAT(convertInto(true), ::testing::IsEmpty());
    EXPECT_TRUE(folder.read("copied/plate_uvtest.png") == folder.read("uvtest.png"));
    EXPECT_THAT(folder.read("copied/plate.inc"), HasSubstr("image_map { png \"plate_uvtest.png\""));
    const Picture copied = render("copied/plate");
    EXPECT_FALSE(warns(lastLog)) << lastLog;
    EXPECT_LE(plain, 3u);
    EXPECT_GT(colours(copied), 8u);
}

// POV-Ray 3.7's mesh2 needs an index for every triangle: the faces without texture coordinates
// or normals must not cost the others theirs.
TEST_F(RenderQuality, FacesWithAndWithoutCoordinatesRenderAsTheyDoApart) {
    convert("mixed_quad");
    convert("mixed_triangle");
    const Picture mixed = convertAndRender("mixed");
    std::string scene = folder.read("mixed.pov");
    const std::string include = "#include \"mixed.inc\"\r\nobject { mixed no_shadow }";
    ASSERT_NE(scene.find(include), std::string::npos);
    scene.replace(scene.find(include), include.size(),
                  "#include \"mixed_quad.inc\"\n#include \"mixed_triangle.inc\"\n"
                  "object { mixed_quad no_shadow }\nobject { mixed_triangle no_shadow }");
    folder.write("apart.pov", scene);
    const Picture apart = render("apart");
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
    for (const Rgb& c : names.pixels) red += c.red > 150 && c.blue < 60, blue += c.blue > 150 && c.red < 60;
    EXPECT_GT(red, 1000) << "skin-1 is red";
    EXPECT_GT(blue, 1000) << "skin_1 is blue, not skin-1's red";

    const Picture matte = convertAndRender("matte");
    EXPECT_NEAR(coverageOf(convertAndRender("masked")).share, coverageOf(matte).share / 2, coverageOf(matte).share / 8)
        << "map_d's dark half is clear";
    EXPECT_GT(shareDiffering(convertAndRender("bumpy"), matte), 0.1) << "map_Bump shows";
}

// A highlight shows where a curved surface mirrors the key light toward the camera, whatever the
// highlight's colour: POV-Ray's highlights take the light's, so a red one (Ks 1 0 0) is as strong
// as a white one.
TEST_F(RenderQuality, HighlightsShowOnACurvedSurfaceWhateverTheirColour) {
    writeSphere("matte_sphere", "shine.mtl", "Matte");
    writeSphere("white_highlight", "shine.mtl", "Shiny");
    writeSphere("red_highlight", "shine.mtl", "RedHighlight");
    const int matte = brightest(convertAndRender("matte_sphere"));
    const int white = brightest(convertAndRender("white_highlight"));
    EXPECT_GT(white, matte + 40) << "Ks and Ns give a highlight";
    EXPECT_NEAR(brightest(convertAndRender("red_highlight")), white, 8);
}

// POV-Ray reads each image by the keyword of its own kind: a Targa bump map under a PNG colour
// map must not be read as a PNG.
TEST_F(RenderQuality, ABumpMapOfAnotherKindThanTheColourMapShows) {
    writeSquare("patterned", "Patterned");
    writeSquare("patterned_flat", "PatternedFlat");
    const Picture bumpy = convertAndRender("patterned");
    const Picture flat = convertAndRender("patterned_flat");
    EXPECT_GT(shareDiffering(bumpy, flat), 0.1) << "map_Bump shows under map_Kd";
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

class Framing : public RenderQuality, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, TheModelFillsAboutFiveSixthsOfThePictureInItsProportions) {
    const FramingCase& c = GetParam();
    const Coverage covered = coverageOf(convertAndRender(c.model, {.view = c.view}, c.width, c.height));
    const double filled = std::max(covered.widthShare, covered.heightShare);
    EXPECT_GT(filled, 0.8);
    EXPECT_LT(filled, 0.9);
    // The near parts of a model look larger than its far ones; still it stands in the middle.
    EXPECT_LT(std::abs(covered.centreRight), 0.05);
    EXPECT_LT(std::abs(covered.centreUp), 0.05);
    if (c.modelWidthOverHeight > 0) {
        EXPECT_NEAR(static_cast<double>(covered.width) / covered.height, c.modelWidthOverHeight, 0.15 * c.modelWidthOverHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, Framing, ::testing::Values(
    // A standing box far from the origin, 0.5 wide and 1.8 tall, at any picture size
    // (from three-quarter front, 32 degrees around and 18 up, it shows 0.58 wide and 1.87 tall)
    FramingCase{"standing_far", CameraView::Automatic, 160, 120, 0.58 / 1.87},
    FramingCase{"standing_far", CameraView::Automatic, 320, 120, 0.58 / 1.87},
    FramingCase{"standing_far", CameraView::Automatic, 90, 160, 0.58 / 1.87},
    FramingCase{"standing_far", CameraView::Front, 160, 120, 0.5 / 1.8},
    FramingCase{"standing_far", CameraView::Side, 160, 120, 0},
    FramingCase{"standing_far", CameraView::Top, 160, 120, 0},
    FramingCase{"standing_far", CameraView::ThreeQuarter, 160, 120, 0},
    // A panel in the YZ plane, which the front shows edge-on, is seen face-on: 2 wide, 1.5 tall
    FramingCase{"panel_yz", CameraView::Automatic, 160, 120, 2 / 1.5},
    // A box 4 long from front to back, as a car is, seen from three-quarter front at any size
    FramingCase{"long_box", CameraView::Automatic, 160, 120, 0},
    FramingCase{"long_box", CameraView::Automatic, 320, 120, 0},
    FramingCase{"long_box", CameraView::Automatic, 90, 160, 0},
    FramingCase{"long_box", CameraView::Front, 160, 120, 0},
    FramingCase{"long_box", CameraView::Top, 160, 120, 0}));

// Seen from the front, such a box shows its end and looks about as wide as high, as a cube does;
// the default view shows its length.
TEST_F(RenderQuality, ALongModelIsSeenAtAnAngle) {
    const Coverage front = coverageOf(convertAndRender("long_box", {.view = CameraView::Front}));
    const Coverage automatic = coverageOf(convertAndRender("long_box"));
    EXPECT_GT(static_cast<double>(automatic.width) / automatic.height, 1.2 * front.width / front.height);
}

struct FacingCase {
    const char* model;
    UpAxis up;
};

void PrintTo(const FacingCase& c, std::ostream* out) { *out << c.model; }

class Facing : public RenderQuality, public ::testing::WithParamInterface<FacingCase> {};

// A figure faces +Z as figure programs write it, or -Y as CAD writes a Z-up model: either way the
// default view shows its face (red), not its back (blue).
TEST_P(Facing, TheDefaultViewShowsAFigureItsFace) {
    const Picture p = convertAndRender(GetParam().model, {.up = GetParam().up});
    EXPECT_GT(countWhere(p, isRed), 500);
    EXPECT_EQ(countWhere(p, isBlue), 0);
}

INSTANTIATE_TEST_SUITE_P(Ups, Facing, ::testing::Values(FacingCase{"facing_z", UpAxis::Y}, FacingCase{"facing_minus_y", UpAxis::Z}));

// The tower stands on +Z, its top red: with +Z up it stands upright in every view but the top,
// seen from above its top in the upper part of the picture, and seen from the top it shows its top.
TEST_F(RenderQuality, AZUpTowerStandsUpright) {
    for (CameraView view : {CameraView::Automatic, CameraView::Front, CameraView::ThreeQuarter, CameraView::Side}) {
        SCOPED_TRACE(static_cast<int>(view));
        const Picture p = convertAndRender("z_tower", {.view = view, .up = UpAxis::Z});
        const Coverage covered = coverageOf(p);
        EXPECT_GT(covered.height, 2 * covered.width) << "it stands";
        if (view == CameraView::Front || view == CameraView::Side) continue;  // too low to see its top
        int redHeight = 0, red = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (isRed(p.at(x, y))) redHeight += y, ++red;
        ASSERT_GT(red, 10) << "its top shows";
        EXPECT_LT(redHeight / red, p.height / 3) << "its top is at the picture's top";
    }
    const Picture top = convertAndRender("z_tower", {.view = CameraView::Top, .up = UpAxis::Z});
    EXPECT_GT(countWhere(top, isRed), coverageOf(top).share * top.width * top.height * 0.8);
    const Coverage lying = coverageOf(convertAndRender("z_tower"));
    EXPECT_LT(lying.height, 2 * lying.width) << "with +Y up the tower lies";
}

// POV-Ray keeps a mesh's vertices in single precision: 5 million units out they are a unit apart.
TEST_F(RenderQuality, AModelFarFromTheOriginRendersAsAtTheOrigin) {
    writeSphere("near", "cubes.mtl", "White");
    std::istringstream lines(folder.read("near.obj"));
    std::string far, line;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) == 0) {
            double x = 0, y = 0, z = 0;
            std::istringstream(line.substr(2)) >> x >> y >> z;
            line = "v " + std::to_string(x + 512000) + " " + std::to_string(y) + " " + std::to_string(z + 5403000);
        }
        far += line + "\n";
    }
    folder.write("far.obj", far);
    const Picture near = convertAndRender("near");
    EXPECT_GT(coverageOf(near).share, 0.3);
    EXPECT_LT(shareDiffering(convertAndRender("far"), near), 0.01);
}

// Against the background a dark material differs by 40 levels of brightness or more over nearly
// all of its silhouette, which the white cube of the same shape shows; so does the white one,
// which clips nowhere.
TEST_F(RenderQuality, DarkAndWhiteModelsStandOutFromTheBackground) {
    const Picture white = convertAndRender("white_cube");
    for (const char* dark : {"black_cube", "navy_cube", "white_cube"}) {
        SCOPED_TRACE(dark);
        const Picture p = convertAndRender(dark);
        int silhouette = 0, standingOut = 0, clipped = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (showsTheModel(white, x, y)) {
                    ++silhouette;
                    standingOut += std::abs(luma(p.at(x, y)) - luma(backgroundOf(p, y))) >= 40;
                    clipped += isClipped(p.at(x, y));
                }
        EXPECT_GT(silhouette, p.width * p.height / 4);
        EXPECT_GT(standingOut, 0.9 * silhouette);
        EXPECT_EQ(clipped, 0);
    }
}

// A gloss-black lacquer (Kd 0, Ks 0.8, Ns 833, as 3D suites export a piano) lets the lights leave
// its faces black: what it reflects sets each of its three visible faces apart from the others
// and from the background. A matte black face stays dark.
TEST_F(RenderQuality, AGlossBlackCubeShowsItsFacesApart) {
    folder.write("gloss.mtl", "newmtl Lacquer\nKd 0 0 0\nKs 0.8 0.8 0.8\nNs 833\nnewmtl Black\nKd 0 0 0\n");
    std::string cube = folder.read("black_cube.obj");
    cube.replace(cube.find("mtllib cubes.mtl"), 16, "mtllib gloss.mtl");
    folder.write("gloss_cube.obj", std::regex_replace(cube, std::regex("usemtl [A-Za-z]+"), "usemtl Lacquer"));
    folder.write("matte_cube.obj", std::regex_replace(cube, std::regex("usemtl [A-Za-z]+"), "usemtl Black"));
    for (const char* name : {"gloss_cube", "matte_cube"}) {
        SCOPED_TRACE(name);
        const Picture p = convertAndRender(name, {}, 320, 240);
        const Coverage box = coverageOf(p);
        ASSERT_GT(box.share, 0.2);
        const double left = (0.5 + box.centreRight) * p.width - box.width / 2.0;
        const double top = (0.5 - box.centreUp) * p.height - box.height / 2.0;
        // The mean brightness of a patch at a share of the box's width and height.
        auto face = [&](double across, double down) {
            double sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    sum += luma(p.at(static_cast<int>(left + across * box.width) + dx, static_cast<int>(top + down * box.height) + dy));
            return sum / 25;
        };
        const double front = face(0.35, 0.55), side = face(0.85, 0.6), lid = face(0.45, 0.035);
        if (std::string(name) == "matte_cube") {
            EXPECT_LT(std::max({front, side, lid}), 12);
            continue;
        }
        EXPECT_GT(std::abs(front - side), 25) << front << " " << side;
        EXPECT_GT(std::abs(front - lid), 15) << front << " " << lid;
        EXPECT_GT(std::abs(side - lid), 8) << side << " " << lid;
        EXPECT_GT(std::min({front, side, lid}), 25);
    }
}

// Lit from the key light's side and faded to its shadowed side, a white sphere shows its shape by
// shades over a wide range, nearly nowhere white: the key light stands above and to the left of
// the camera, well off its line of sight, so the sphere's upper left is lighter than its lower
// right.
TEST_F(RenderQuality, AWhiteSphereShowsAWideRangeOfShadesAndBarelyClips) {
    writeSphere("white_sphere", "cubes.mtl", "White");
    const Picture p = convertAndRender("white_sphere");
    double darkest = 255, lightest = 0;
    int sphere = 0, clipped = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (showsTheModel(p, x, y)) {
                const double level = luma(p.at(x, y));
                darkest = std::min(darkest, level), lightest = std::max(lightest, level);
                ++sphere, clipped += isClipped(p.at(x, y));
            }
    EXPECT_GT(sphere, p.width * p.height / 4);
    EXPECT_GT(lightest - darkest, 90);
    EXPECT_LT(clipped, 0.03 * sphere);

    const Coverage covered = coverageOf(p);
    const double middleX = (0.5 + covered.centreRight) * p.width, middleY = (0.5 - covered.centreUp) * p.height;
    const double radius = covered.width / 2.0;
    auto levelAt = [&](double right, double down) {
        return luma(p.at(static_cast<int>(middleX + right * radius), static_cast<int>(middleY + down * radius)));
    };
    EXPECT_GT(levelAt(-0.5, -0.5), levelAt(0.5, 0.5) + 20);
}

TEST_F(RenderQuality, AWhiteFaceTowardTheCameraIsWhiteAndAGreyOneStandsOut) {
    const Picture p = convertAndRender("white_square");
    const Rgb background = backgroundOf(p, p.height / 2);
    // The white square is on the left of the picture's middle, the grey one on its right.
    const Rgb white = p.at(p.width * 3 / 10, p.height / 2);
    const Rgb grey = p.at(p.width * 7 / 10, p.height / 2);
    EXPECT_GT(std::min({white.red, white.green, white.blue}), 0.9 * 255) << white.red;
    EXPECT_FALSE(isClipped(white));
    // A mid-grey background is the price of dark models standing out: a mid-grey face differs
    // from it less than from the old dark one.
    EXPECT_GT(std::abs(luma(grey) - luma(background)), 20);
    EXPECT_LT(grey.red, white.red - 40);
}

// Every corner names a normal, some the zero one: those triangles are shaded flat, which on a flat
// grid is how the others are shaded, so no seam shows between them.
TEST_F(RenderQuality, TrianglesWithAZeroNormalAreShadedFlatWithoutASeam) {
    std::string named = folder.read("flat_zero_normals.obj");
    named.replace(named.find("vn 0 0 0"), 8, "vn 0 0 1");
    folder.write("flat_normals.obj", named);
    const Picture reference = convertAndRender("flat_normals");
    EXPECT_GT(coverageOf(reference).share, 0.3);
    EXPECT_LT(shareDiffering(convertAndRender("flat_zero_normals"), reference), 0.002);
}

TEST_F(RenderQuality, AMeshWithoutNormalsIsSmoothedUpToTheCrease) {
    const Picture exact = convertAndRender("sphere_normals");
    const Picture flat = convertAndRender("sphere");
    const Picture smooth = convertAndRender("sphere", {.crease = 60});
    EXPECT_GT(meanDifference(flat, exact), 2 * meanDifference(smooth, exact));
    EXPECT_LT(shareDiffering(smooth, exact), 0.05);
}

}  // namespace
}  // namespace marlquin::testing
