// The bundled example, converted through the driver in every dialect and rendered by POV-Ray 3.7:
// each picture must show the figure, and in the POV-Ray 3.7 dialect the shirt must show its
// image, mapped by the texture coordinates.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/core/driver.h"
#include "app/core/render.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// An 8-bit RGB or RGBA picture, as POV-Ray writes it; empty for anything else.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row, from the top

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

// Undoes the filter of each row in place; rows are stride bytes after their filter byte.
bool unfilter(std::vector<unsigned char>& data, std::size_t stride, std::size_t rows, std::size_t bytesPerPixel) {
    for (std::size_t row = 0; row < rows; ++row) {
        unsigned char* line = &data[row * (stride + 1) + 1];
        const unsigned char* above = row > 0 ? line - (stride + 1) : nullptr;
        const int filter = line[-1];
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= bytesPerPixel ? line[i - bytesPerPixel] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: break;
                case 1: predicted = left; break;
                case 2: predicted = up; break;
                case 3: predicted = (left + up) / 2; break;
                case 4: predicted = paeth(left, up, upLeft); break;
                default: return false;
            }
            line[i] = static_cast<unsigned char>(line[i] + predicted);
        }
    }
    return true;
}

Picture decodePng(const std::string& bytes) {
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
    const uint32_t width = bigEndian(bytes, 16), height = bigEndian(bytes, 20);
    const int depth = bytes[24], colourType = bytes[25], interlace = bytes[28];
    if (depth != 8 || (colourType != 2 && colourType != 6) || interlace != 0 || width > 4096 || height > 4096) return {};
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t size = bigEndian(bytes, at);
        if (bytes.compare(at + 4, 4, "IDAT") == 0) compressed += bytes.substr(at + 8, size);
        at += 12 + size;
    }
    const std::size_t bytesPerPixel = colourType == 6 ? 4 : 3;
    const std::size_t stride = width * bytesPerPixel;
    std::vector<unsigned char> data((stride + 1) * height);
    uLongf size = data.size();
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
        size != data.size() || !unfilter(data, stride, height, bytesPerPixel))
        return {};
    Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned char* p = &data[y * (stride + 1) + 1 + x * bytesPerPixel];
            picture.pixels.push_back({p[0], p[1], p[2]});
        }
    return picture;
}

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
        if (findProgram("povray").empty()) GTEST_SKIP() << "povray is not on PATH: install POV-Ray 3.7 to run the render tests";
        for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
            std::filesystem::copy_file(std::string(MARLQUIN_SOURCE_DIR "/examples/") + name, folder.file(name));
    }

    void convert(int16_t meshType) {
        JobFixture f;
        f.run.CurrentAction = kConvertAction;
        f.run.MeshType = meshType;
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
// its foot to 1 at its top; the camera sees u 0.5 on its left to u 0 on its right. uvtest.png's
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
    convert(4);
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
