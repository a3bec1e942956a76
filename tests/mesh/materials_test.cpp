// The material libraries: what a library gives (colours, highlights, maps, bumps), missing or
// unreadable libraries and image paths as warnings, the paths from the library's folder, and each
// store material found.
#include "mesh/materials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using testing::JobFixture;
using testing::TempFolder;

constexpr const char* kDefault = "";  // the expected image: none

// A scene's rule for image paths, as the writers give one: this one cannot name a path that holds
// "unnameable".
std::string unnameable(std::string_view path) {
    // An empty result accepts the path. Any other text is the reason for the refusal, and it
    // appears word for word in the warning about the image.
    return path.find("unnameable") == std::string_view::npos ? std::string() : "cannot be named here";
}

// Reads the libraries as the driver does after an OBJ file, then shows what they had to say.
MaterialLibrary readShowing(JobFixture& fixture, const std::string& objPath, const std::vector<std::string>& texts) {
    MaterialLibrary library = ReadMaterialLibraries(fixture.job, objPath, texts, unnameable);
    // The library only holds its warnings. Passing them on to the recording UI with their file and
    // line lets the tests check them through fixture.ui in the order they were held.
    for (const HeldWarning& warning : library.warnings()) fixture.ui.warning(warning.text, {warning.file, warning.line});
    return library;
}

// What one material must come out as. The image is the path written from the OBJ file's folder,
// not the text of the map statement, and the kind may be left off in rows that expect no image.
struct Expected {
    const char* name;  // looked up as written here
    Colour diffuse;
    double opacity;
    const char* image;
    ImageKind kind = ImageKind::None;
};

// One library text with the files around it and all that must come of it. Warnings are compared by
// number as well as by content, so a case with an empty list also proves that nothing was
// reported.
struct LibraryCase {
    const char* title;
    const char* mtl;                    // written as lib.mtl beside the OBJ file
    std::vector<std::string> files;     // made (empty) beside the OBJ file first, folders included
    std::vector<Expected> expected;
    std::vector<const char*> warnings;  // one substring per warning, in order
};

// GoogleTest finds this overload by its name and argument type and prints the title for a
// parameter, instead of a dump of the struct's bytes.
void PrintTo(const LibraryCase& c, std::ostream* out) { *out << c.title; }

// Builds the folder of one case before the test body runs. The images are empty files: these cases
// judge an image by its path and extension, never by its content.
class LibraryReadTest : public ::testing::TestWithParam<LibraryCase> {
protected:
    void SetUp() override {
        for (const std::string& file : GetParam().files) {
            std::filesystem::create_directories(std::filesystem::path(folder.file(file)).parent_path());
            folder.write(file, "");
        }
        folder.write("lib.mtl", GetParam().mtl);
    }
    TempFolder folder;
    JobFixture fixture;
};

// Runs one case of either table below. The OBJ file itself is never written: its path only gives
// the folder to search and the name for the warnings.
TEST_P(LibraryReadTest, ReadsWhatTheLibraryGives) {
    const LibraryCase& c = GetParam();
    SCOPED_TRACE(c.title);
    MaterialLibrary library = readShowing(fixture, folder.file("model.obj"), {"lib.mtl"});
    EXPECT_EQ(library.filesRead(), 1);
    for (const Expected& e : c.expected) {
        SCOPED_TRACE(e.name);
        const LibraryMaterial* m = library.find(e.name);
        ASSERT_NE(m, nullptr);
        EXPECT_DOUBLE_EQ(m->diffuse.red, e.diffuse.red);
        EXPECT_DOUBLE_EQ(m->diffuse.green, e.diffuse.green);
        EXPECT_DOUBLE_EQ(m->diffuse.blue, e.diffuse.blue);
        EXPECT_DOUBLE_EQ(m->opacity, e.opacity);
        EXPECT_EQ(m->image, e.image);
        EXPECT_EQ(m->imageKind, e.kind);
    }
    std::vector<std::string> texts = fixture.ui.texts();
    // The number must match before the loop, which uses one index for both lists. A surplus
    // warning fails here with all the texts printed.
    ASSERT_EQ(texts.size(), c.warnings.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_THAT(texts[i], HasSubstr(c.warnings[i]));
}

// The colour expected of a material for which the library gives no usable Kd or Ka.
const Colour kGrey{0.8, 0.8, 0.8};

// Tr is the complement of d, so Tr 0.25 gives the opacity 0.75, and with d 0.2 and Tr 0.9 the
// result is 0.2 in either order. Statements before the first newmtl belong to no material. A word
// is an option's value only if the whole of it is a number: in "-s 2 1.png" the 2 is a value and
// 1.png the file. The titles hold blanks and punctuation, which test names may not, so the cases
// are named by index.
INSTANTIATE_TEST_SUITE_P(Statements, LibraryReadTest, ::testing::Values(
    LibraryCase{"plain", "newmtl Skin\nKd 0.5 0.25 1\nd 0.75\nmap_Kd skin.png\n", {"skin.png"},
                {{"Skin", {0.5, 0.25, 1}, 0.75, "skin.png", ImageKind::Png}}, {}},
    LibraryCase{"line ends of every kind, keywords in any case, other statements skipped",
                "# made on Windows\r\nNEWMTL a\r\nKa 1 1 1\r\nKD 1 0 0\r\nillum 2\rnewmtl b\nNs 10\r\nMap_Kd B.JPG\r\n"
                "map_Bump bump.png\nTR 0.25",
                {"B.JPG", "bump.png"},
                {{"a", {1, 0, 0}, 1, kDefault}, {"b", kGrey, 0.75, "B.JPG", ImageKind::Jpeg}}, {}},
    LibraryCase{"a byte-order mark and statements before the first newmtl", "\xEF\xBB\xBFKd 1 1 1\nd 0\nnewmtl m\n", {},
                {{"m", kGrey, 1, kDefault}}, {}},
    LibraryCase{"one Kd value is a grey; d wins over Tr in either order; d -halo",
                "newmtl grey\nKd 0.3\nnewmtl first\nd 0.2\nTr 0.9\nnewmtl second\nTr 0.9\nd 0.2\nnewmtl halo\nd -halo 0.4\n",
                {},
                {{"grey", {0.3, 0.3, 0.3}, 1, kDefault},
                 {"first", kGrey, 0.2, kDefault},
                 {"second", kGrey, 0.2, kDefault},
                 {"halo", kGrey, 0.4, kDefault}},
                {}},
    LibraryCase{"texture options before the file name",
                "newmtl a\nmap_Kd -bm 1 -o 0 0 0 -s 1 1 1 -clamp on a.png\n"
                "newmtl b\nmap_Kd -o 0.5 -mm 0 1 -imfchan r b.tga\n"
                "newmtl c\nmap_Kd -blendu off -blendv off -cc on -boost 2 -texres 512 -t 1 1 c.tif\n",
                {"a.png", "b.tga", "c.tif"},
                {{"a", kGrey, 1, "a.png", ImageKind::Png},
                 {"b", kGrey, 1, "b.tga", ImageKind::Tga},
                 {"c", kGrey, 1, "c.tif", ImageKind::Tiff}},
                {}},
    LibraryCase{"backslashes, blanks and quotes in file names",
                "newmtl a\nmap_Kd textures\\my skin.png\nnewmtl b\nmap_Kd \"my skin.bmp\"  \nnewmtl c\nmap_Kd -s 2 2 my  skin.hdr\n",
                {"textures/my skin.png", "my skin.bmp", "my  skin.hdr"},
                {{"a", kGrey, 1, "textures/my skin.png", ImageKind::Png},
                 {"b", kGrey, 1, "my skin.bmp", ImageKind::Bmp},
                 {"c", kGrey, 1, "my  skin.hdr", ImageKind::Hdr}},
                {}},
    LibraryCase{"a full path from another computer falls back to the file name beside the library",
                "newmtl a\nmap_Kd C:\\Users\\artist\\Desktop\\skin.gif\nnewmtl b\nmap_Kd /home/artist/tex/b.ppm\n",
                {"skin.gif", "b.ppm"},
                {{"a", kGrey, 1, "skin.gif", ImageKind::Gif}, {"b", kGrey, 1, "b.ppm", ImageKind::Ppm}}, {}},
    LibraryCase{"names with blanks and #, looked up with letters in any case",
                "newmtl  Mat#1 \nKd 0 1 0\nnewmtl My Material # not a comment\nKd 0 0 1 # a comment after the values\n", {},
                {{"mat#1", {0, 1, 0}, 1, kDefault}, {"MY MATERIAL # NOT A COMMENT", {0, 0, 1}, 1, kDefault}}, {}},
    LibraryCase{"an image named in another letter case than the file's is found, with a note",
                "newmtl a\nmap_Kd Maps\\Skin.JPG\n", {"maps/skin.jpg"},
                {{"a", kGrey, 1, "maps/skin.jpg", ImageKind::Jpeg}},
                {"The map_Kd image \"Maps\\Skin.JPG\" of the material \"a\" in lib.mtl is used as \"maps/skin.jpg\""}},
    LibraryCase{"a material that would be fully clear is opaque; Ka is the colour when Kd is not given",
                "newmtl tr\nTr 1\nnewmtl d\nd 0\nTr 0\nnewmtl half\nTr 0.5\nnewmtl ambient\nKa 0.2 0.4 0.6\n", {},
                {{"tr", kGrey, 1, kDefault}, {"d", kGrey, 1, kDefault}, {"half", kGrey, 0.5, kDefault},
                 {"ambient", {0.2, 0.4, 0.6}, 1, kDefault}},
                {"The material \"tr\" in lib.mtl would be fully transparent (Tr 1), which some programs write for opaque; it is read as opaque.",
                 "The material \"d\" in lib.mtl would be fully transparent (d 0)"}},
    LibraryCase{"file names that begin with digits after options, which take numbers only",
                "newmtl a\nmap_Kd -s 2 2 2 1.png\nnewmtl b\nmap_Kd -s 2 1.png\nnewmtl c\nmap_Kd -bm 0.5 2.5.tga\n"
                "newmtl d\nmap_Kd -o 1 2 3 4.png\nnewmtl e\nmap_Kd -mm 0 1e2.png\n",
                {"1.png", "2.5.tga", "4.png", "1e2.png"},
                {{"a", kGrey, 1, "1.png", ImageKind::Png},
                 {"b", kGrey, 1, "1.png", ImageKind::Png},
                 {"c", kGrey, 1, "2.5.tga", ImageKind::Tga},
                 {"d", kGrey, 1, "4.png", ImageKind::Png},
                 {"e", kGrey, 1, "1e2.png", ImageKind::Png}},
                {}},
    LibraryCase{"the last map_Kd of a material counts", "newmtl a\nmap_Kd a.png\nmap_Kd a.exr\n", {"a.png", "a.exr"},
                {{"a", kGrey, 1, "a.exr", ImageKind::Exr}}, {}}),
    [](const ::testing::TestParamInfo<LibraryCase>& param) { return "case" + std::to_string(param.index); });

// Covers the fields that the table of cases does not compare: specular, shininess, emission, the
// opacity image and the bump map with its size.
TEST(LibraryLookTest, ReadsHighlightsGlowOpacityAndBumpMaps) {
    TempFolder folder;
    JobFixture fixture;
    for (const char* file : {"mask.png", "bumps.tga"}) folder.write(file, "");
    // In "dull" the illum 1 comes after Ks and still clears the highlight colour. In "mapped" the
    // d 0 stands beside an opacity image, so it stays 0 and brings no warning; without such an
    // image a fully clear material is read as opaque. "bumped" gives no -bm and gets the size 1.
    folder.write("lib.mtl",
                 "newmtl shiny\nKs 0.5 0.6 0.4\nNs 96\nKe 0 0.25 0\n"
                 "newmtl dull\nKs 1 1 1\nNs 10\nillum 1\n"
                 "newmtl mapped\nmap_d -imfchan m mask.png\nd 0\nbump -bm 0.3 bumps.tga\n"
                 "newmtl bumped\nmap_Bump bumps.tga\n");
    MaterialLibrary library = readShowing(fixture, folder.file("model.obj"), {"lib.mtl"});
    const LibraryMaterial* shiny = library.find("shiny");
    const LibraryMaterial* dull = library.find("dull");
    const LibraryMaterial* mapped = library.find("mapped");
    const LibraryMaterial* bumped = library.find("bumped");
    ASSERT_TRUE(shiny && dull && mapped && bumped);
    EXPECT_DOUBLE_EQ(shiny->specular.green, 0.6);
    EXPECT_DOUBLE_EQ(shiny->shininess, 96);
    EXPECT_DOUBLE_EQ(shiny->emission.green, 0.25);
    EXPECT_DOUBLE_EQ(dull->specular.red, 0) << "illum 1 has no highlights";
    EXPECT_EQ(mapped->opacityImage.path, "mask.png");
    EXPECT_DOUBLE_EQ(mapped->opacity, 0) << "an opacity image decides where the material is clear";
    EXPECT_EQ(mapped->bumpImage.path, "bumps.tga");
    EXPECT_EQ(mapped->bumpImage.kind, ImageKind::Tga);
    EXPECT_DOUBLE_EQ(mapped->bumpSize, 0.3);
    EXPECT_DOUBLE_EQ(bumped->bumpSize, 1);
    EXPECT_EQ(bumped->bumpImage.path, "bumps.tga");
    EXPECT_TRUE(fixture.ui.texts().empty()) << ::testing::PrintToString(fixture.ui.texts());
}

// Numbers out of range are clamped one by one: Kd 2 -1 0.5 becomes 1, 0, 0.5 with two warnings. A
// component that is no number drops the whole colour, so Kd nan 0 0 leaves the grey. 1e300 is a
// number and is clamped to 1, but 1e999 does not fit a double and counts as none. A refused map_d
// leaves "c" without an opacity image, so its d 0 falls under the rule for fully clear materials
// and a second warning follows.
INSTANTIATE_TEST_SUITE_P(BadInput, LibraryReadTest, ::testing::Values(
    LibraryCase{"an image named but not shipped", "newmtl a\nKd 1 0 0\nmap_Kd gone.png\n", {},
                {{"a", {1, 0, 0}, 1, kDefault}}, {"\"gone.png\" of the material \"a\" in lib.mtl was not found"}},
    LibraryCase{"a quoted empty name, or blanks in quotes, names no file",
                "newmtl a\nKd 0 1 0\nmap_Kd \"\"\nnewmtl b\nmap_Kd -s 1 1 1 \"  \"\n", {},
                {{"a", {0, 1, 0}, 1, kDefault}, {"b", kGrey, 1, kDefault}},
                {"map_Kd of the material \"a\" in lib.mtl names no file", "map_Kd of the material \"b\" in lib.mtl names no file"}},
    LibraryCase{"an image of a kind POV-Ray does not read, and a map without a file",
                "newmtl a\nmap_Kd skin.psd\nnewmtl b\nmap_Kd -bm 1\n", {"skin.psd"},
                {{"a", kGrey, 1, kDefault}, {"b", kGrey, 1, kDefault}},
                {"\"skin.psd\" of the material \"a\" in lib.mtl is not of a kind POV-Ray reads",
                 "map_Kd of the material \"b\" in lib.mtl names no file"}},
    LibraryCase{"an image path that the scene's rule refuses keeps the colour, named as found, without the case note",
                "newmtl a\nKd 0 0 1\nmap_Kd unnameable.png\nnewmtl b\nmap_Kd Maps\\UNNAMEABLE.png\nnewmtl c\nmap_d unnameable.png\nd 0\n",
                {"unnameable.png", "maps/unnameable.png"},
                {{"a", {0, 0, 1}, 1, kDefault}, {"b", kGrey, 1, kDefault}, {"c", kGrey, 1, kDefault}},
                {"The map_Kd image \"unnameable.png\" of the material \"a\" in lib.mtl cannot be named here; the material keeps its Kd colour.",
                 "The map_Kd image \"maps/unnameable.png\" of the material \"b\" in lib.mtl cannot be named here",
                 "The map_d image \"unnameable.png\" of the material \"c\" in lib.mtl cannot be named here; the material keeps its opacity.",
                 "The material \"c\" in lib.mtl would be fully transparent (d 0)"}},
    LibraryCase{"names that hold a double quote or a control character are left out",
                "newmtl say \"hi\"\nKd 1 1 1\nnewmtl bell\a\nnewmtl\nKd 1 0 0\nnewmtl ok\n", {},
                {{"ok", kGrey, 1, kDefault}},
                {"The material name \"say \"hi\"\" in lib.mtl holds a double quote",
                 "The material name \"bell\a\"", "A newmtl line of lib.mtl names no material"}},
    LibraryCase{"absurd values are clamped or left unused, with a warning each",
                "newmtl a\nKd 2 -1 0.5\nd 1e300\nnewmtl b\nKd nan 0 0\nTr -inf\nnewmtl c\nKd 0,5 0 0\nd 1e999\nnewmtl d\nKd\n"
                "newmtl e\nKd spectral white.rfl 1\n",
                {},
                {{"a", {1, 0, 0.5}, 1, kDefault}, {"b", kGrey, 1, kDefault}, {"c", kGrey, 1, kDefault},
                 {"d", kGrey, 1, kDefault}, {"e", kGrey, 1, kDefault}},
                {"Kd \"2\" of the material \"a\" in lib.mtl lies outside 0 to 1; it is taken as 1.",
                 "Kd \"-1\" of the material \"a\" in lib.mtl lies outside 0 to 1; it is taken as 0.",
                 "d \"1e300\" of the material \"a\"", "Kd \"nan\" of the material \"b\" in lib.mtl is not a number",
                 "Tr \"-inf\" of the material \"b\"", "Kd \"0,5\" of the material \"c\" in lib.mtl is not a number",
                 "d \"1e999\" of the material \"c\" in lib.mtl is not a number", "Kd of the material \"d\" in lib.mtl gives no colour",
                 "Kd \"spectral\" of the material \"e\""}},
    LibraryCase{"a material defined twice keeps its first definition", "newmtl a\nKd 1 0 0\nnewmtl A\nKd 0 1 0\n", {},
                {{"a", {1, 0, 0}, 1, kDefault}}, {"The material \"A\" is defined again in lib.mtl; its first definition is kept."}}),
    [](const ::testing::TestParamInfo<LibraryCase>& param) { return "case" + std::to_string(param.index); });

// For tests that set up their own folder and name several libraries. Each text passed to read()
// stands for what one mtllib line of the OBJ file would name.
class LibraryFilesTest : public ::testing::Test {
protected:
    MaterialLibrary read(const std::vector<std::string>& texts) {
        return readShowing(fixture, folder.file("model.obj"), texts);
    }
    TempFolder folder;
    JobFixture fixture;
};

TEST_F(LibraryFilesTest, AMissingOrUnreadableLibraryIsAWarning) {
    std::filesystem::create_directories(folder.file("folder.mtl"));
    // The explicit length keeps the NUL inside the text: eight characters of "newmtl a", the NUL,
    // the \x01 and the literal's own closing NUL make 11. Built from the bare literal, the string
    // would end after "newmtl a" and be a valid library.
    folder.write("binary.mtl", std::string("newmtl a\0\x01", 11));
    ASSERT_EQ(::mkfifo(folder.file("pipe.mtl").c_str(), 0600), 0);  // reading it would wait for ever
    // Reading /dev/zero would never reach an end, just as the pipe would block, so both have to be
    // turned down by their file type before any read. The absolute path also shows that a library
    // need not lie in the OBJ file's folder to be looked up.
    MaterialLibrary library = read({"missing.mtl", "folder.mtl", "binary.mtl", "pipe.mtl", "/dev/zero"});
    EXPECT_EQ(library.filesRead(), 0);
    EXPECT_TRUE(library.materials().empty());
    // ElementsAre fixes both number and order: one warning for each name, in the order the names
    // were given. The binary file is opened and refused for its content, and so is not counted by
    // filesRead() either.
    EXPECT_THAT(fixture.ui.texts(),
                ::testing::ElementsAre(HasSubstr("The material library \"missing.mtl\" named by model.obj was not found"),
                                       HasSubstr("\"folder.mtl\" named by model.obj is a folder, not a file"),
                                       HasSubstr("binary.mtl is not a material library"),
                                       HasSubstr("\"pipe.mtl\" named by model.obj is a pipe, a terminal or a device, not a file"),
                                       HasSubstr("\"/dev/zero\" named by model.obj is a pipe, a terminal or a device")));
}

// A text that names an existing file is taken whole, blanks included; otherwise it is split at the
// blanks into several names. "./a.mtl" is recognised as the a.mtl already read.
TEST_F(LibraryFilesTest, ANameWithBlanksOrSeveralNamesOnOneLine) {
    folder.write("My Figure.mtl", "newmtl spaced\n");
    folder.write("a.mtl", "newmtl fromA\nKd 1 0 0\n");
    folder.write("b.mtl", "newmtl fromB\nnewmtl froma\nKd 0 1 0\n");
    // A.mtl is reported as not found although a.mtl exists: unlike image names, library names are
    // not matched in another letter case.
    MaterialLibrary library = read({"My Figure.mtl", "a.mtl b.mtl gone.mtl", "A.mtl", "./a.mtl"});
    EXPECT_EQ(library.filesRead(), 3);  // a.mtl is read once however often it is named
    for (const char* name : {"spaced", "fromA", "fromB"}) EXPECT_NE(library.find(name), nullptr) << name;
    ASSERT_NE(library.find("froma"), nullptr);
    // Material names differ only in case here, so "froma" finds fromA from a.mtl, with its red.
    // The green definition in b.mtl came later and was dropped.
    EXPECT_DOUBLE_EQ(library.find("froma")->diffuse.red, 1);
    // The second definition is noticed while b.mtl is read, which is before gone.mtl is looked
    // for, so its warning comes first.
    EXPECT_THAT(fixture.ui.texts(),
                ::testing::ElementsAre(HasSubstr("\"froma\" is defined again in b.mtl"), HasSubstr("\"gone.mtl\" named by model.obj"),
                                       HasSubstr("\"A.mtl\" named by model.obj was not found")));
}

TEST_F(LibraryFilesTest, PathsAreTakenFromTheLibrarysFolderAndWrittenFromTheObjFolder) {
    std::filesystem::create_directories(folder.file("mats/tex"));
    folder.write("mats/tex/a.png", "");
    folder.write("shared.jpeg", "");
    // Three ways to name an image from mats/lib.mtl: below the library's folder, above it through
    // "..", and by a full path. Seen from the OBJ folder, "tex\a.png" becomes mats/tex/a.png and
    // "..\shared.jpeg" becomes plain shared.jpeg, while a full path to an existing file stays
    // full.
    folder.write("mats/lib.mtl", "newmtl a\nmap_Kd tex\\a.png\nnewmtl b\nmap_Kd ..\\shared.jpeg\nnewmtl c\nmap_Kd " +
                                     folder.file("shared.jpeg") + "\n");
    MaterialLibrary library = read({"mats\\lib.mtl"});
    // Gives a text instead of following a null pointer, so a material that was not read shows up
    // as a failed comparison and the other checks still run.
    auto imageOf = [&](const char* name) { return library.find(name) ? library.find(name)->image : "(no material)"; };
    EXPECT_EQ(imageOf("a"), "mats/tex/a.png");
    EXPECT_EQ(imageOf("b"), "shared.jpeg");
    EXPECT_EQ(imageOf("c"), folder.file("shared.jpeg"));
    EXPECT_TRUE(fixture.ui.texts().empty()) << ::testing::PrintToString(fixture.ui.texts());
}

// The options of a map statement that take several values take each count from one to their
// most, and then the file name: a name that begins like a number is not taken for a value, and a
// number past an option's most is the start of the name (names may hold blanks).
TEST_F(LibraryFilesTest, MapOptionsWithSeveralValuesLeaveTheFileName) {
    struct Option {
        const char* name;
        int mostValues;
    };
    const Option options[] = {{"-mm", 2}, {"-o", 3}, {"-s", 3}, {"-t", 3}};
    // A fraction, a negative number and a signed one with an exponent, so that each form of value
    // is tried. An option with three values gets "0.5 -1 +2e1".
    const char* values[] = {"0.5", "-1", "+2e1"};
    // All but the first begin like a number. "-1.png" also begins with a dash, as an option does,
    // and must still be taken as the file name.
    const char* names[] = {"skin.png", "7.png", "0.25.tga", "-1.png", "1e2.jpg"};
    struct Case {
        std::string statement;
        std::string image;
    };
    std::vector<Case> cases;
    for (const Option& option : options) {
        // Pairs each count of values with each name. The four options allow 2 + 3 + 3 + 3 = 11
        // counts, which with five names makes 55 cases; the two added after this loop for each
        // option bring them to 63.
        for (int count = 1; count <= option.mostValues; ++count) {
            std::string statement = option.name;
            for (int v = 0; v < count; ++v) statement.append(" ").append(values[v % 3]);
            for (const char* name : names) cases.push_back({statement + " " + name, name});
        }
        // Fills the option to its most and adds one number: "-mm 1 1 9 skin.png" must give the
        // file "9 skin.png". The case after it stops at one value because another option follows,
        // so -bm must end the list and not be read as part of the name.
        std::string past = option.name;
        for (int v = 0; v < option.mostValues; ++v) past += " 1";
        cases.push_back({past + " 9 skin.png", "9 skin.png"});
        cases.push_back({std::string("-clamp on ") + option.name + " 1 -bm 0.5 skin.png", "skin.png"});
    }
    std::string mtl;
    // All cases share one library, each as a material of its own numbered by its index, so one
    // read covers them. Both "skin.png" and "9 skin.png" exist, so a reader that swallowed the 9
    // would find a file and give no warning; only the comparison of the image shows it.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        folder.write(cases[i].image, "");
        mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd " + cases[i].statement + "\n";
    }
    folder.write("lib.mtl", mtl);
    MaterialLibrary library = read({"lib.mtl"});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LibraryMaterial* material = library.find("m" + std::to_string(i));
        ASSERT_NE(material, nullptr) << cases[i].statement;
        EXPECT_EQ(material->image, cases[i].image) << "map_Kd " << cases[i].statement;
    }
    EXPECT_TRUE(fixture.ui.texts().empty()) << ::testing::PrintToString(fixture.ui.texts());
}

// A path the file system will not look up (too long a name, a loop of links, a folder that may
// not be read) is an image that was not found: the material keeps its colour.
TEST_F(LibraryFilesTest, ImagePathsTheFileSystemRefusesAreNotFound) {
    // The link's target is its own name, so following it ends in a loop that the system refuses to
    // resolve.
    std::filesystem::create_symlink("loop", folder.file("loop"));
    std::filesystem::create_directories(folder.file("locked"));
    folder.write("locked/t.png", "");
    // Taken away only after t.png is written, since nothing can be created in a folder without
    // permissions.
    std::filesystem::permissions(folder.file("locked"), std::filesystem::perms::none);
    // 300 letters and ".png" make a name of 304 bytes, more than the 255 that common Linux file
    // systems allow. "Locked/T.png" differs from the real name in letter case, so finding it takes
    // a search through the folder that may not be read.
    folder.write("lib.mtl", "newmtl long\nKd 1 0 0\nmap_Kd " + std::string(300, 'x') +
                                ".png\nnewmtl looped\nKd 0 1 0\nmap_Kd loop/t.png\nnewmtl locked\nKd 0 0 1\nmap_Kd "
                                "Locked/T.png\n");
    MaterialLibrary library = read({"lib.mtl"});
    // Given back before the first assertion: an ASSERT that fails leaves the test at once, and the
    // locked folder could then not be emptied by an ordinary user.
    std::filesystem::permissions(folder.file("locked"), std::filesystem::perms::owner_all);
    // Permissions do not hold back root, for whom Locked/T.png is found as locked/t.png. The
    // checks on that image are skipped then.
    const bool root = ::geteuid() == 0;  // reads every folder
    for (const char* name : {"long", "looped", "locked"}) {
        ASSERT_NE(library.find(name), nullptr) << name;
        if (!root || std::string_view(name) != "locked") {
            EXPECT_EQ(library.find(name)->image, "") << name;
        }
    }
    EXPECT_DOUBLE_EQ(library.find("long")->diffuse.red, 1);
    EXPECT_DOUBLE_EQ(library.find("looped")->diffuse.green, 1);
    EXPECT_DOUBLE_EQ(library.find("locked")->diffuse.blue, 1);
    const std::vector<std::string> texts = fixture.ui.texts();
    // Three for root as well: the third is then the note that the image was found under another
    // letter case, in place of the one that it was not found.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_THAT(texts[0], ::testing::EndsWith(" of the material \"long\" in lib.mtl was not found; the material keeps its Kd colour."));
    EXPECT_THAT(texts[1], HasSubstr("\"loop/t.png\" of the material \"looped\" in lib.mtl was not found"));
    if (!root) {
        EXPECT_THAT(texts[2], HasSubstr("\"Locked/T.png\" of the material \"locked\" in lib.mtl was not found"));
    }
}

// A bump size that is no finite number is left out, with a warning, as a colour would be.
TEST_F(LibraryFilesTest, ABumpSizeThatIsNoNumberIsLeftOut) {
    folder.write("b.png", "");
    // 1e400 is beyond the range of a double and is treated like nan and -inf. The word "deep" is
    // still taken as the value of -bm, not as the start of the file name, which is why b.png is
    // found for that material too.
    folder.write("lib.mtl",
                 "newmtl nan\nbump -bm nan b.png\nnewmtl inf\nmap_Bump -bm -inf b.png\nnewmtl huge\nbump -bm 1e400 b.png\n"
                 "newmtl word\nbump -bm deep b.png\nnewmtl half\nbump -bm 0.5 b.png\n");
    MaterialLibrary library = read({"lib.mtl"});
    // Only the size is dropped, back to 1 as if -bm had not been given; the bump image itself is
    // kept.
    for (const char* name : {"nan", "inf", "huge", "word"}) {
        ASSERT_NE(library.find(name), nullptr) << name;
        EXPECT_DOUBLE_EQ(library.find(name)->bumpSize, 1) << name;
        EXPECT_EQ(library.find(name)->bumpImage.path, "b.png") << name;
    }
    EXPECT_DOUBLE_EQ(library.find("half")->bumpSize, 0.5);
    EXPECT_THAT(fixture.ui.texts(),
                ::testing::ElementsAre(
                    "bump -bm \"nan\" of the material \"nan\" in lib.mtl is not a number that can be read; it is not used.",
                    HasSubstr("map_Bump -bm \"-inf\" of the material \"inf\""),
                    HasSubstr("bump -bm \"1e400\" of the material \"huge\""), HasSubstr("bump -bm \"deep\" of the material \"word\"")));
}

// Fourteen images and one library that do not exist make 15 warnings: those of m0 to m9 are held
// as they are, and the remaining 5 become one closing line, 11 texts in all. The limit counts
// image and library warnings together.
TEST_F(LibraryFilesTest, ManyWarningsShowTheFirstTenAndCountTheRest) {
    std::string text;
    for (int i = 0; i < 14; ++i) text += "newmtl m" + std::to_string(i) + "\nmap_Kd gone.png\n";
    folder.write("lib.mtl", text);
    read({"lib.mtl", "gone.mtl"});
    std::vector<std::string> texts = fixture.ui.texts();
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_THAT(texts[9], HasSubstr("\"m9\""));
    EXPECT_EQ(texts[10], "5 more warnings about the material libraries of model.obj were not shown.");
}

// The result is indexed like the store's materials, which count from 1: entry 0 is null, "skin" is
// 1, "Cloth" 2, "HAIR" 3 and "Shoe" 4. A null further on marks a material that no library defines.
TEST(LibraryMaterialsOf, FindsEachStoreMaterialAndNamesTheUndefinedOnes) {
    TempFolder folder;
    folder.write("lib.mtl", "newmtl Skin\nnewmtl Hair\n");
    JobFixture fixture;
    // Added before the libraries are read, because the reading itself compares them with the
    // store's names and holds the warning about the undefined ones.
    for (const char* name : {"skin", "Cloth", "HAIR", "Shoe"}) fixture.store.Materials.add(name);
    MaterialLibrary library = readShowing(fixture, folder.file("model.obj"), {"lib.mtl"});

    std::vector<const LibraryMaterial*> found = library.materialsOf(fixture.store.Materials);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0], nullptr);
    // Compares addresses: the entries point at the library's own materials, not at copies, so the
    // library must outlive the list.
    EXPECT_EQ(found[1], library.find("Skin"));
    EXPECT_EQ(found[2], nullptr);
    EXPECT_EQ(found[3], library.find("Hair"));
    EXPECT_EQ(found[4], nullptr);
    // One warning names all the undefined materials together, in store order. It belongs to no
    // single library, so it is filed under the OBJ file.
    EXPECT_THAT(fixture.ui.texts(), ::testing::ElementsAre("No material library defines \"Cloth\", \"Shoe\"; these "
                                                           "materials keep the base texture."));
    EXPECT_EQ(fixture.ui.messages[0].file, folder.file("model.obj"));

    fixture.ui.messages.clear();  // without a library read, the missing library was the warning
    readShowing(fixture, folder.file("model.obj"), {"gone.mtl"});
    EXPECT_THAT(fixture.ui.texts(), ::testing::ElementsAre(HasSubstr("\"gone.mtl\" named by model.obj was not found")));
}

// Reading the libraries after the OBJ file shows nothing: the first POV-Ray 3.7 scene written
// from the store shows what they had to say, once.
TEST(LibraryWarningsHeld, AreShownOnceWhenAScenePicksThemUp) {
    TempFolder folder;
    folder.write("lib.mtl", "newmtl a\nKd 2 0 0\n");
    JobFixture fixture;
    // This form of the reader takes its input from the job: the library names from the store and
    // the folder to search from the run's source file. Both must be set before the call.
    fixture.store.MaterialLibraries = {"lib.mtl", "gone.mtl"};
    fixture.run.SourceFile = folder.file("model.obj");
    ReadMaterialLibraries(fixture.job, unnameable);
    // The reading shows nothing by itself, yet its result is already in the store, with the Kd of
    // 2 clamped to 1.
    EXPECT_TRUE(fixture.ui.messages.empty());
    ASSERT_NE(fixture.store.Library.find("A"), nullptr);
    EXPECT_DOUBLE_EQ(fixture.store.Library.find("A")->diffuse.red, 1);

    // The second call must add nothing: showing the warnings uses them up, so several scenes
    // written from one store do not repeat them.
    showHeldLibraryWarnings(fixture.job);
    showHeldLibraryWarnings(fixture.job);
    EXPECT_THAT(fixture.ui.texts(), ::testing::ElementsAre(HasSubstr("Kd \"2\" of the material \"a\""),
                                                           HasSubstr("\"gone.mtl\" named by model.obj")));
    // A held warning keeps the place it came from. The Kd statement is the second line of lib.mtl,
    // and lines count from 1.
    EXPECT_EQ(fixture.ui.messages[0].file, folder.file("lib.mtl"));
    EXPECT_EQ(fixture.ui.messages[0].line, 2);
}

// Only the text after the last dot counts, in any letter case, so a.png.psd is no PNG. The name
// needs a dot of its own: "png" has none, and the dot in "dir.png/a" belongs to the folder. The
// whole extension must match, which rules out "a.pngx".
TEST(ImageKindOf, KnowsTheKindsPovRayReadsByExtension) {
    const std::pair<const char*, ImageKind> cases[] = {
        {"a.png", ImageKind::Png},   {"a.JPG", ImageKind::Jpeg}, {"a.jpeg", ImageKind::Jpeg}, {"a.Tga", ImageKind::Tga},
        {"a.tif", ImageKind::Tiff},  {"a.TIFF", ImageKind::Tiff}, {"a.ppm", ImageKind::Ppm},  {"a.gif", ImageKind::Gif},
        {"a.bmp", ImageKind::Bmp},   {"a.exr", ImageKind::Exr},  {"a.hdr", ImageKind::Hdr},   {"a.png.psd", ImageKind::None},
        {"png", ImageKind::None},    {"a.", ImageKind::None},    {"a.pngx", ImageKind::None}, {"dir.png/a", ImageKind::None},
    };
    for (auto [name, kind] : cases) EXPECT_EQ(imageKindOf(name), kind) << name;
}

}  // namespace
}  // namespace marlquin
