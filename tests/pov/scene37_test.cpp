// The model include for POV-Ray 3.7, whose textures come from the material libraries of the OBJ
// file read last, and the viewer scene beside it. The libraries are real files beside a stand-in
// OBJ file that holds only the mtllib lines; the mesh itself is built in the store and the files
// are written to memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mesh/materials.h"
#include "run/error.h"
#include "pov/pov_strings.h"
#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using ::testing::HasSubstr;

// The MeshType under which write() runs the mesh2 writer and returns the include; with the values
// 0 to 3 it runs the scene writer alone.
constexpr int16_t kPovRay37 = 4;

// Binary mode keeps the CR LF line ends, so that the text compares byte for byte with what the
// writers make. A file that cannot be opened reads as an empty string, and the comparison then
// fails instead of the read.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(MARLQUIN_TEST_DATA) + "/pov/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected texts are written with a bare "\n" and gain their CR here. Text that already holds CR
// LF must not be passed, as its lines would end in CR CR LF.
std::string withCrLf(std::string_view text) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    return lines;
}

// What the include declares for the store's materials: the lines from the first material's
// texture (after the base texture) up to the mesh.
std::string materialDeclarations(const std::string& include) {
    // Without a base texture the result is empty, which differs from the declarations every messy
    // case expects.
    const std::size_t base = include.find("#declare figure_base_texture = texture\r\n{");
    if (base == std::string::npos) return {};
    // The 5 is the length of CR LF } CR LF, so first stands at the start of the line after the
    // base texture's closing brace.
    const std::size_t first = include.find("\r\n}\r\n", base) + 5;
    return include.substr(first, include.find("#declare figure = mesh2{") - first);
}

// What the reader keeps of the lines "mtllib NAME" of an OBJ text.
std::vector<std::string> mtllibTexts(std::string_view obj) {
    // Lines that do not start with "mtllib " are passed over, so an OBJ text such as "v 0 0 0"
    // gives an empty list.
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < obj.size();) {
        // A last line without a line end makes find return npos, which min turns into the text's
        // size; at then passes the size and the loop ends. For "mtllib model.mtl\n", end is 16,
        // the text kept is "model.mtl" and at becomes 17, the size.
        std::size_t end = std::min(obj.find('\n', at), obj.size());
        std::string_view line = obj.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The rest of the line is kept whole, blanks included; it is not split into names here.
        if (line.starts_with("mtllib ")) texts.emplace_back(line.substr(7));
        at = end + 1;
    }
    return texts;
}

class SceneFor37 : public ::testing::Test {
protected:
    // Writes the files of the store's mesh as read from model.obj, here given by its mtllib lines
    // (nullptr for none; the file itself is not read again), with the library model.mtl (none when
    // nullptr) and the image files (made empty, folders included), read as the driver reads them
    // after the OBJ file; returns the POV-Ray 3.7 include, or the scene of the other dialects.
    std::string write(const char* obj, const char* mtl, const std::vector<const char*>& files,
                      int16_t meshType = kPovRay37, const std::string& base = {}) {
        // The images only have to exist, so empty files do. Their folders are made first, as for
        // "maps/skin tone.png".
        for (const char* file : files) {
            std::filesystem::create_directories(std::filesystem::path(folder.file(file)).parent_path());
            folder.write(file, "");
        }
        // The folder and the store last for the whole test, so when write() is called again a null
        // mtl or obj leaves what an earlier call put there.
        if (mtl) folder.write("model.mtl", mtl);
        if (obj) m.store.MaterialLibraries = mtllibTexts(obj);
        m.run.SourceFile = folder.file("model.obj");
        // The libraries are read for every dialect and before this call's MeshType is set, so a
        // scene without their images shows that the writer ignored them, not that they were never
        // read.
        ReadMaterialLibraries(m.job, povImagePathProblem);
        m.run.MeshType = meshType;
        const std::string written = base.empty() ? folder.file("figure") : base;
        // The mesh writer runs before the scene writer, and both outputs stay in m. A test that
        // needs the 3.7 scene as well can fetch it with m.file after this returns the include.
        if (meshType == kPovRay37) WritePOV37Mesh2(m.job, written);
        WriteuvPOVHeader(m.job, written);
        return m.file(written + (meshType == kPovRay37 ? ".inc" : ".pov"));
    }
    // The warnings must match in number and order, each by a part of its text; an empty list
    // demands that nothing was shown. The count is asserted first because the loop indexes both
    // lists, and a failed assertion leaves only this helper, not the test that called it.
    void expectWarnings(const std::vector<const char*>& warnings) {
        const std::vector<std::string> texts = m.ui.texts();
        ASSERT_EQ(texts.size(), warnings.size()) << ::testing::PrintToString(texts);
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_THAT(texts[i], HasSubstr(warnings[i]));
        for (const Message& message : m.ui.messages) EXPECT_EQ(message.buttons, Buttons::OK);
    }

    // Holds the library and the images on disk, while the written include and scene are read back
    // from m.
    TempFolder folder;
    MemoryJob m;
};

// The materials of buildMixedMesh: Skin, "Skin_Left 2" and MAT-01.b.
const char* const kMixedMeshLibrary =
    "newmtl Skin\n"
    "Kd 0.9 0.7 0.6\n"
    "Tr 0.25\n"
    "map_Kd maps/skin tone.png\n"
    "newmtl Skin_Left 2\n"
    "Kd 0.1 0.2 0.3\n"
    "d 0.7\n";

// The golden file's name also serves as the test's name and as the stem of the ".actual" file, so
// it must be unique among the cases.
struct GoldenCase {
    const char* golden;  // under tests/data/pov
    const char* obj;
    const char* mtl;
    std::vector<const char*> files;
    std::vector<const char*> warnings;
};

// Without an mtllib line the mesh's undefined materials raise no warning. With a library, the one
// material it lacks does.
const GoldenCase kGoldenCases[] = {
    {"model37_no_library.inc", "v 0 0 0\n", nullptr, {}, {}},
    {"model37_library.inc", "mtllib model.mtl\n", kMixedMeshLibrary, {"maps/skin tone.png"},
     {"No material library defines \"MAT-01.b\"; these materials keep the base texture."}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoldenCase; without it a failure would print the struct's raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.golden; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of SceneFor37.
class GoldenScene37 : public SceneFor37, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenScene37, WrittenByteForByte) {
    const GoldenCase& c = GetParam();
    buildMixedMesh(m.mesh);
    const std::string actual = write(c.obj, c.mtl, c.files);
    const std::string expected = golden(c.golden);
    // On a mismatch the text is left in the working directory, to be compared with the golden file
    // by other tools.
    if (actual != expected) std::ofstream(std::string(c.golden) + ".actual", std::ios::binary) << actual;
    EXPECT_EQ(actual, expected) << c.golden;
    expectWarnings(c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Libraries, GoldenScene37, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "model37_library.inc" becomes
                             // "model37_library_inc".
                             std::string name = param.param.golden;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The scene beside the include only shows it: it declares no texture and no extents of its own.
TEST_F(SceneFor37, TheViewerSceneIncludesTheModelAndShowsIt) {
    buildMixedMesh(m.mesh);
    // The returned include is not needed here; the call also leaves figure.pov in m.
    write("mtllib model.mtl\n", kMixedMeshLibrary, {"maps/skin tone.png"});
    const std::string actual = m.file(folder.file("figure.pov"));
    const std::string expected = golden("scene37_viewer.pov");
    if (actual != expected) std::ofstream("scene37_viewer.pov.actual", std::ios::binary) << actual;
    EXPECT_EQ(actual, expected);
}

TEST_F(SceneFor37, OtherDialectsIgnoreTheLibraries) {
    buildMixedMesh(m.mesh);
    // All four runs share one store and one list of messages, so the check after the loop covers
    // them together. None may warn, although the library lacks MAT-01.b, which does raise a
    // warning for 3.7.
    for (int16_t meshType : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}}) {
        const std::string scene = write("mtllib model.mtl\n", kMixedMeshLibrary, {"maps/skin tone.png"}, meshType);
        EXPECT_EQ(scene.find("skin tone"), std::string::npos) << meshType;
        if (meshType == 1) {
            EXPECT_EQ(scene, golden("mixed_scene.pov"));
        }
    }
    expectWarnings({});
}

TEST_F(SceneFor37, ImagesAreNamedFromTheIncludesFolder) {
    buildMixedMesh(m.mesh);
    // The include goes to out/ and the image lies in maps/ beside that folder, so the path has to
    // climb one level. Both the existence test and the image map must use it.
    const std::string scene =
        write("mtllib model.mtl\n", kMixedMeshLibrary, {"maps/skin tone.png"}, kPovRay37, folder.file("out/figure"));
    EXPECT_THAT(scene, HasSubstr("#if (file_exists(\"../maps/skin tone.png\"))"));
    EXPECT_THAT(scene, HasSubstr("image_map { png \"../maps/skin tone.png\""));
}

TEST_F(SceneFor37, AFileThatCannotBeMadeIsReportedUnderTheWriter) {
    buildMixedMesh(m.mesh);
    // Set before write(), so the first file created fails. That is the include, since
    // WritePOV37Mesh2 runs before the scene writer, and CurrentProcedure must still name it after
    // the throw.
    m.files.createFailure = std::errc::permission_denied;
    EXPECT_THROW(write("mtllib model.mtl\n", kMixedMeshLibrary, {"maps/skin tone.png"}), ConversionError);
    EXPECT_EQ(m.run.CurrentProcedure, "in WritePOV37Mesh2");
}

// Real libraries are messy: whatever is wrong ends in a warning, and the scene is written with the
// material's colour or the base texture.
struct MessyCase {
    // Shown on a failure; as it holds blanks and commas, the tests are named by their index
    // instead.
    const char* title;
    const char* obj;
    const char* mtl;
    std::vector<const char*> files;
    // Spelled as the mesh uses them, which may differ in letter case from the library. The
    // declarations are expected in this order and with this spelling.
    std::vector<std::string> materials;  // of the store, in order
    const char* declarations;            // "\n" for CR LF
    std::vector<const char*> warnings;
};

void PrintTo(const MessyCase& c, std::ostream* out) { *out << c.title; }

class MessyLibrary : public SceneFor37, public ::testing::WithParamInterface<MessyCase> {};

TEST_P(MessyLibrary, EndsInWarningsAndAWholeScene) {
    const MessyCase& c = GetParam();
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0);
    // Each material gets a triangle over the same three vertices, so each one is in use and must
    // be declared.
    for (const std::string& material : c.materials) m.mesh.usemtl(material).fan({1, 2, 3});
    m.mesh.triangulate();
    std::string scene;
    ASSERT_NO_THROW(scene = write(c.obj, c.mtl, c.files));
    // The comparison is exact, so a texture too many, too few or out of order fails too.
    EXPECT_EQ(materialDeclarations(scene), withCrLf(c.declarations));
    // The file's closing lines prove that the writer went on to the end after the warnings.
    EXPECT_THAT(scene, ::testing::EndsWith("uv_mapping}\r\n#version figure_inc;\r\n#end\r\n"));
    expectWarnings(c.warnings);
}

// In the last case Kd 2 -1 1e-30 becomes 1, 0 and 1E-30: the first two are clamped with a warning
// each, the third is in range and stays. The opacity 1e300 is taken as 1, so the transmit value is
// 0, and the nan is dropped. In the case of names, "My Skin # 2" becomes figure_My_Skin_2, the run
// of blanks and # giving one underscore; its d 0 is not applied, so the texture stays opaque, and
// without a Kd its colour is 0.8 throughout.
INSTANTIATE_TEST_SUITE_P(Cases, MessyLibrary, ::testing::Values(
    MessyCase{"CR LF and lone CR line ends, options before a file name with backslashes and blanks",
              "mtllib model.mtl\r\n", "newmtl Skin\r\nKd 1 0 0\rmap_Kd -bm 1 -o 0 0 0 maps\\skin tone.jpg\r\n", {"maps/skin tone.jpg"},
              {"Skin"},
              "#declare figure_Skin = texture\n"
              "{\n"
              "#if (file_exists(\"maps/skin tone.jpg\"))\n"
              "    pigment { uv_mapping image_map { jpeg \"maps/skin tone.jpg\" transmit all 0 } }\n"
              "#else\n"
              "    pigment { srgbt <1, 0, 0, 0> }\n"
              "#end\n"
              "}\n",
              {}},
    MessyCase{"an image named but not shipped keeps the colour",
              "mtllib model.mtl\n", "newmtl Skin\nKd 0.5 0.5 0.5\nmap_Kd skin.png\n", {},
              {"Skin"},
              "#declare figure_Skin = texture { pigment { srgbt <0.5, 0.5, 0.5, 0> } }\n",
              {"The map_Kd image \"skin.png\" of the material \"Skin\" in model.mtl was not found"}},
    MessyCase{"an image path that a POV-Ray string cannot hold is not written",
              "mtllib model.mtl\n", "newmtl a\nKd 0 0 1\nmap_Kd say \"hi\".png\nnewmtl b\nmap_Kd caf\xC3\xA9.png\n",
              {"say \"hi\".png", "caf\xC3\xA9.png"},
              {"a", "b"},
              "#declare figure_a = texture { pigment { srgbt <0, 0, 1, 0> } }\n"
              "#declare figure_b = texture { pigment { srgbt <0.8, 0.8, 0.8, 0> } }\n",
              {"\"say \"hi\".png\" of the material \"a\" in model.mtl has a double quote",
               "\"caf\xC3\xA9.png\" of the material \"b\" in model.mtl has a double quote"}},
    MessyCase{"a missing library, and an OBJ file without one, leave the base texture",
              "mtllib gone.mtl\n", nullptr, {},
              {"Skin"},
              "#declare figure_Skin = texture {figure_base_texture}\n",
              {"The material library \"gone.mtl\" named by model.obj was not found"}},
    MessyCase{"an OBJ file removed since it was read leaves the base texture", nullptr, "newmtl Skin\n", {},
              {"Skin"}, "#declare figure_Skin = texture {figure_base_texture}\n", {}},
    MessyCase{"names with # and blanks, matched in any letter case; a material used but not defined",
              "mtllib model.mtl\n", "newmtl Mat#1\nKd 0 1 0\nnewmtl my skin # 2\nd 0\n", {},
              {"MAT#1", "My Skin # 2", "Cloth"},
              "#declare figure_MAT_1 = texture { pigment { srgbt <0, 1, 0, 0> } }\n"
              "#declare figure_My_Skin_2 = texture { pigment { srgbt <0.8, 0.8, 0.8, 0> } }\n"
              "#declare figure_Cloth = texture {figure_base_texture}\n",
              {"\"my skin # 2\" in model.mtl would be fully transparent (d 0)", "No material library defines \"Cloth\""}},
    MessyCase{"a bump size that is no number is left out",
              "mtllib model.mtl\n", "newmtl a\nKd 1 1 1\nbump -bm nan b.png\n", {"b.png"},
              {"a"},
              "#declare figure_a = texture\n"
              "{\n"
              "    pigment { srgbt <1, 1, 1, 0> }\n"
              "#if (file_exists(\"b.png\"))\n"
              "    normal { uv_mapping bump_map { png \"b.png\" bump_size 1 } }\n"
              "#end\n"
              "}\n",
              {"bump -bm \"nan\" of the material \"a\" in model.mtl is not a number"}},
    MessyCase{"absurd values are taken within 0 and 1",
              "mtllib model.mtl\n", "newmtl a\nKd 2 -1 1e-30\nd 1e300\nTr nan\n", {},
              {"a"},
              "#declare figure_a = texture { pigment { srgbt <1, 0, 1E-30, 0> } }\n",
              {"Kd \"2\"", "Kd \"-1\"", "d \"1e300\"", "Tr \"nan\""}}),
    [](const ::testing::TestParamInfo<MessyCase>& param) { return "case" + std::to_string(param.index); });

}  // namespace
}  // namespace marlquin::testing
