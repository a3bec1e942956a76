// The OBJ reader: every element statement, groups and materials, negative indices, the warnings and
// their boxes, long faces, missing normals, progress and Cancel in each pass, and the errors naming
// the file and line.
#include "mesh/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/mesh/obj_files.h"

namespace marlquin {
namespace {

using testing::Message;
using testing::ObjReaderTest;


std::string unsupportedStatement(const std::string& line) {
    return "UNSUPPORTED statement encountered:'" + line +
           "' This will be discarded because Marlquin doesn't know about it yet.";
}

std::string unsupportedCornerCount(int n) {
    return "UNSUPPORTED number(" + std::to_string(n) +
           ") of verteces in face encounters: Marlquin doesn't know how to handle this yet.";
}

const std::string kTooManyCorners =
    "OBJ file contains faces with more than 32000 verteces. Marlquin cannot reliably translate such surfaces into "
    "triangles. The resultant POV 'model' MAY have holes in it...";

std::string missingNormal(int face) { return "Normal missing for face # " + std::to_string(face); }

// Ten vertices, texture coordinates and normals, for faces to point at.
std::string tenOfEach() {
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        std::string n = std::to_string(i);
        text += "v " + n + " 0 0\nvt 0 " + n + "\nvn 0 0 " + n + "\n";
    }
    return text;
}

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::vector<Corner> cornersOf(const MeshStore& s, int32_t f) {
    const FaceRecord& face = s.Faces[f];
    return {s.corners(face), s.corners(face) + face.NumVertices};
}

MATCHER_P3(IsCorner, vertex, uv, normal, "") { return arg.vertex == vertex && arg.uv == uv && arg.normal == normal; }

TEST_F(ObjReaderTest, ReadsAFigure) {
    read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\ng body\nusemtl skin\nf 1/1 2/2 3/1\n");
    EXPECT_EQ(store.VertexCount(), 3);
    EXPECT_EQ(store.UVCount(), 2);
    EXPECT_EQ(store.NormalCount(), 0);
    EXPECT_EQ(store.FaceCount(), 1);
    EXPECT_EQ(store.GroupCount(), 1);
    EXPECT_EQ(store.MaterialCount(), 1);
    EXPECT_EQ(store.Groups[1], "body");
    EXPECT_EQ(store.Materials[1], "skin");
    const FaceRecord& face = store.Faces[1];
    EXPECT_EQ(face.NumVertices, 3);
    EXPECT_EQ(face.GroupIndex, 1);
    EXPECT_EQ(face.MaterialIndex, 1);
    EXPECT_THAT(cornersOf(store, 1), ::testing::ElementsAre(IsCorner(1, 1, 0), IsCorner(2, 2, 0), IsCorner(3, 1, 0)));
    EXPECT_EQ(store.TriangleCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(run.LineTotal, 8);
    EXPECT_EQ(run.SourceFile, path);
    EXPECT_EQ(run.AppTitle, "Reading figure.obj - Marlquin");
    EXPECT_EQ(run.CurrentAction, "Making Triangles from .OBJ faces");
}

struct FaceCase {
    const char* line;
    std::vector<Corner> corners;
    std::vector<std::string> messages;
};

class FaceLineTest : public ObjReaderTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceLineTest, ReadsTheCorners) {
    const FaceCase& c = GetParam();
    SCOPED_TRACE(c.line);
    run.RemoveDegenerates = false;  // keeps the corners as read
    read(tenOfEach() + c.line + "\n");
    ASSERT_EQ(store.FaceCount(), 1);
    std::vector<Corner> corners = cornersOf(store, 1);
    ASSERT_EQ(corners.size(), c.corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k)
        EXPECT_THAT(corners[k], IsCorner(c.corners[k].vertex, c.corners[k].uv, c.corners[k].normal)) << "corner " << k + 1;
    EXPECT_EQ(ui.texts(), c.messages);
    int missing = 0;
    for (const std::string& text : c.messages) missing += text == missingNormal(1);
    EXPECT_EQ(run.MissingNormalCount, missing);
    EXPECT_EQ(ui.beeps, missing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceLineTest,
    ::testing::Values(
        FaceCase{"f 1/2/3 4/5/6 7/8/9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}},
        FaceCase{"f 1//3 2//4 5//6", {{1, 0, 3}, {2, 0, 4}, {5, 0, 6}}, {}},
        FaceCase{"f 1 2 3", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        // A single slash is a texture index; only a written normal slot that ends up 0 warns.
        FaceCase{"f 1/2 3/4 5/0", {{1, 2, 0}, {3, 4, 0}, {5, 0, 0}}, {}},
        FaceCase{"f 1/2/0 2//0 3/1/", {{1, 2, 0}, {2, 0, 0}, {3, 1, 0}}, {missingNormal(1), missingNormal(1), missingNormal(1)}},
        FaceCase{"f 1/2/ 3/4/ 5/6/", {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}, {missingNormal(1), missingNormal(1), missingNormal(1)}},
        // Blanks after a slash leave its index empty; blanks before a slash are skipped.
        FaceCase{"f 1/ 2/ 3/", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        FaceCase{"f 1 / 2 / 3 4/5/6", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 5, 6}}, {}},
        FaceCase{"f 1 /2 /3 4 /5/ 6", {{1, 2, 3}, {4, 5, 0}, {6, 0, 0}}, {missingNormal(1)}},
        FaceCase{"f\t1\t2 \t3\t", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        FaceCase{"F 1 2 3", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        FaceCase{"f 1 2 3 # x", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        FaceCase{"f 1/2/3 4/5/6 7/8/9#x 1", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}},
        FaceCase{"f 1 2 3 x 4", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {unsupportedStatement("f 1 2 3 x 4")}},
        FaceCase{"f 1 2 x", {{1, 0, 0}, {2, 0, 0}}, {unsupportedStatement("f 1 2 x")}},
        // Negative indices count back from the last element read; too far back stays as written.
        FaceCase{"f -1/-1/-1 -2/-3/-4 -10/-10/-10", {{10, 10, 10}, {9, 8, 7}, {1, 1, 1}}, {}},
        FaceCase{"f -11 -1 -2", {{-11, 0, 0}, {10, 0, 0}, {9, 0, 0}}, {}},
        FaceCase{"f 2.5 3.5 +4 1e1", {{2, 0, 0}, {4, 0, 0}, {4, 0, 0}, {10, 0, 0}}, {}},
        FaceCase{"f 1 2", {{1, 0, 0}, {2, 0, 0}}, {unsupportedCornerCount(2)}}));

TEST_F(ObjReaderTest, NegativeIndicesCountFromTheElementsReadSoFar) {
    run.RemoveDegenerates = false;
    read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 1 1 0\nf -3 -2 -1\n");
    EXPECT_THAT(cornersOf(store, 1), ::testing::ElementsAre(IsCorner(1, 0, 0), IsCorner(2, 0, 0), IsCorner(3, 0, 0)));
    EXPECT_THAT(cornersOf(store, 2), ::testing::ElementsAre(IsCorner(2, 0, 0), IsCorner(3, 0, 0), IsCorner(4, 0, 0)));
}

TEST_F(ObjReaderTest, ReadsTheValuesOfEachElementStatement) {
    read("v 1.5 -2 3e2\nV\t4\t5\t6\nv 7 8 9 10\nvt 0.5 0.25\nVT 1 2\nvt 0.5 1 0\nvn 0 0 -1\nVN 1 0 0\n");
    ASSERT_EQ(store.VertexCount(), 3);
    EXPECT_EQ(store.Vertices[1].X, 1.5);
    EXPECT_EQ(store.Vertices[1].Y, -2);
    EXPECT_EQ(store.Vertices[1].Z, 300);
    EXPECT_EQ(store.Vertices[2].Z, 6);
    EXPECT_EQ(store.Vertices[3].Z, 9);
    ASSERT_EQ(store.UVCount(), 3);
    EXPECT_EQ(store.UVs[1].U, 0.5);
    EXPECT_EQ(store.UVs[1].V, 0.25);
    EXPECT_EQ(store.UVs[2].V, 2);
    ASSERT_EQ(store.NormalCount(), 2);
    EXPECT_EQ(store.Normals[1].Z, -1);
    EXPECT_EQ(store.Normals[2].X, 1);
    EXPECT_EQ(store.BoundsMaxX, 7);
    EXPECT_EQ(store.BoundsMinY, -2);
    EXPECT_EQ(store.BoundsMaxZ, 300);
    EXPECT_EQ(store.BoundsMinZ, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ObjReaderTest, NamesGroupsAndMaterials) {
    run.RemoveDegenerates = false;
    read("f 1 2 3\ng head and neck  \nusemtl Material#25\nf 1 2 3\nG\tHEAD AND NECK\nusemtlred\nf 1 2 3\n"
         "usemtl\nf 1 2 3\nmtllib figure.mtl\n");
    EXPECT_EQ(store.GroupCount(), 1);
    EXPECT_EQ(store.Groups[1], "head and neck");
    EXPECT_EQ(store.MaterialCount(), 3);
    EXPECT_EQ(store.Materials[1], "Material#25");
    EXPECT_EQ(store.Materials[2], "red");
    EXPECT_EQ(store.Materials[3], "");
    struct { int16_t group, material; } expected[] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}};
    for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(store.Faces[f].GroupIndex, expected[f - 1].group) << "face " << f;
        EXPECT_EQ(store.Faces[f].MaterialIndex, expected[f - 1].material) << "face " << f;
    }
    // Faces before the first name resolve to the empty name.
    EXPECT_EQ(store.Groups[0], "");
    EXPECT_EQ(store.Materials[0], "");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ObjReaderTest, KeepsTheTextOfEveryMtllibLine) {
    read("# mtllib in a comment\r\nmtllib first.mtl\r\nv 0 0 0\r\n  MTLLIB\tMy Figure.mtl  \r\n"
         "mtllibx.mtl\rmtllib\nf 1 1 1\nmtllib a.mtl b.mtl");
    EXPECT_THAT(store.MaterialLibraries, ::testing::ElementsAre("first.mtl", "My Figure.mtl", "a.mtl b.mtl"));
    EXPECT_FALSE(readError(std::string("mtllib a.mtl\n\0", 14)).empty()) << "not OBJ text";
    EXPECT_TRUE(store.MaterialLibraries.empty());
}

TEST_F(ObjReaderTest, FileWithoutNamesKeepsTheEmptyNames) {
    read("v 1 2 3\n");
    EXPECT_EQ(store.MaterialCount(), 0);
    EXPECT_EQ(store.GroupCount(), 0);
    EXPECT_EQ(store.Materials[0], "");
    EXPECT_EQ(store.Groups[0], "");
    EXPECT_EQ(store.TriangleCount(), 0);
}

struct StatementCase {
    const char* line;
    bool warns;
};

class StatementTest : public ObjReaderTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(StatementTest, WarnsOnlyAboutUnknownStatements) {
    SCOPED_TRACE(GetParam().line);
    read(std::string("  ") + GetParam().line + " \t\n");
    std::vector<std::string> expected;
    if (GetParam().warns) expected.push_back(unsupportedStatement(GetParam().line));
    EXPECT_EQ(ui.texts(), expected);
    EXPECT_EQ(store.VertexCount() + store.FaceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementTest,
                         ::testing::Values(StatementCase{"# v 1 2 3", false}, StatementCase{"", false},
                                           StatementCase{"mtllib a b.mtl", false}, StatementCase{"MTLLIB x", false},
                                           StatementCase{"o body", true}, StatementCase{"s 1", true},
                                           StatementCase{"vp 1 2", true}, StatementCase{"v", true},
                                           StatementCase{"f", true}, StatementCase{"g", true},
                                           StatementCase{"l 1 2", true}, StatementCase{"fo 1 2 3", true},
                                           StatementCase{"v1 2 3", true}, StatementCase{"usem", true}));

TEST_F(ObjReaderTest, EachWarningMessageIsAPlainOkBox) {
    read("o body\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    const Message& box = ui.messages[0];
    EXPECT_EQ(box.buttons, Buttons::OK);
    EXPECT_EQ(box.icon, Icon::None);
    EXPECT_EQ(box.title, "Marlquin");
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(ObjReaderTest, OnlyTheFirstGovernedWarningOfAFileIsShown) {
    read(tenOfEach() + "o body\ns 1\nf 1 2\nf " + repeated("1 ", 32001) + "\n");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{unsupportedStatement("o body")}));
    EXPECT_EQ(ui.beeps, 0);

    ui.messages.clear();
    read(tenOfEach() + "f 1 2\no body\n");  // each file has its own first warning
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{unsupportedCornerCount(2)}));
}

TEST_F(ObjReaderTest, FaceOfTwoCornersStaysWithoutTriangles) {
    read(tenOfEach() + "f 1 2\nf 1 2 3\n");
    EXPECT_EQ(store.FaceCount(), 2);
    EXPECT_EQ(store.Faces[1].NumVertices, 2);
    EXPECT_EQ(store.TriangleCount(), 1);
}

TEST_F(ObjReaderTest, LongFacesAreCappedAt32000Corners) {
    run.RemoveDegenerates = false;
    read(tenOfEach() + "f " + repeated("1/2/3 ", 40000) + "\nf " + repeated("4 ", 32000) + "\n");
    EXPECT_EQ(store.Faces[1].NumVertices, 32000);
    EXPECT_EQ(store.Faces[2].NumVertices, 32000);
    EXPECT_EQ(store.Corners.size(), 64000u);
    // The cap warning came first, so the corner-count warning of the second face is not shown.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kTooManyCorners}));
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(store.TriangleCount(), 2 * 31998);
}

TEST_F(ObjReaderTest, FacesOfMoreThan20000CornersDrawTheCornerCountWarning) {
    run.RemoveDegenerates = false;
    read(tenOfEach() + "f " + repeated("1 ", 20000) + "\nf " + repeated("1 ", 20001) + "\n");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{unsupportedCornerCount(20001)}));
}

TEST_F(ObjReaderTest, MissingNormalsShowTenBoxesThenTheirCount) {
    run.RemoveDegenerates = false;
    read(tenOfEach() + repeated("f 1/1/ 2/2/1 3/3/0\n", 6));
    std::vector<std::string> expected;
    for (int f = 1; f <= 5; ++f) expected.insert(expected.end(), 2, missingNormal(f));
    expected.push_back("Normal missing for 2 more corners of figure.obj");
    EXPECT_EQ(ui.texts(), expected);
    EXPECT_EQ(ui.beeps, 10);
    EXPECT_EQ(run.MissingNormalCount, 12);
}

TEST_F(ObjReaderTest, ProgressCountsEveryLine) {
    run.Priority = 10;
    read(repeated("v 1 2 3\n\n# note\no x\n  \n", 5));  // 25 lines
    EXPECT_EQ(run.LineTotal, 25);
    EXPECT_EQ(ui.progress, (std::vector<std::pair<int32_t, int32_t>>{{10, 25}, {20, 25}}));
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"10 Sizing figure.obj - Marlquin", "20 Sizing figure.obj - Marlquin"}));
    EXPECT_EQ(ui.clears, 2);
    EXPECT_EQ(ui.eventServings, 2 + 1 + 2);  // the sizing pass's two, its one after the pass, two progress calls
}

TEST_F(ObjReaderTest, CancelInTheSizingPassReadsNothing) {
    run.Priority = 10;
    ui.onServeEvents = [this] { run.Cancelled = true; };
    read(repeated("v 1 2 3\n", 12) + repeated("f 1 2 3\n", 13));
    EXPECT_EQ(run.LineTotal, 10);
    EXPECT_EQ(store.VertexCount(), 0);
    EXPECT_EQ(store.FaceCount(), 0);
    EXPECT_EQ(store.TriangleCount(), 0);
    EXPECT_TRUE(ui.progress.empty());
    EXPECT_EQ(ui.eventServings, 2);  // the cancelling one and the one after the pass
}

TEST_F(ObjReaderTest, CancelInTheReadingPassDropsTheFaces) {
    run.Priority = 10;
    ui.onServeEvents = [this] {
        if (!ui.progress.empty()) run.Cancelled = true;
    };
    read(repeated("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n", 10));
    EXPECT_EQ(store.VertexCount(), 8);  // the lines up to the first progress call
    EXPECT_EQ(store.FaceCount(), 0);
    EXPECT_EQ(store.TriangleCount(), 0);
    EXPECT_EQ(ui.progress.size(), 1u);
}

struct LineEndCase {
    const char* name;
    std::string text;
    int32_t lines;
};

class LineEndReadTest : public ObjReaderTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndReadTest, EveryLineEndEndsAStatement) {
    read(GetParam().text);
    EXPECT_EQ(run.LineTotal, GetParam().lines);
    EXPECT_EQ(store.VertexCount(), 3);
    EXPECT_EQ(store.FaceCount(), 1);
    EXPECT_EQ(store.TriangleCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndReadTest,
    ::testing::Values(LineEndCase{"LineFeeds", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 4},
                      LineEndCase{"CarriageReturns", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", 4},
                      LineEndCase{"Pairs", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 4},
                      LineEndCase{"MixedWithoutFinalEnd", "v 0 0 0\r\nv 1 0 0\rv 0 1 0\n\nf 1 2 3", 5},
                      LineEndCase{"ByteOrderMark", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 4}),
    [](const auto& test) { return std::string(test.param.name); });

struct ErrorCase {
    const char* name;
    const char* text;
    int line;
    const char* what;
    const char* procedure;
};

class ReadErrorTest : public ObjReaderTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReadErrorTest, NamesTheFileAndLine) {
    const ErrorCase& c = GetParam();
    std::string description = readError(c.text);
    EXPECT_EQ(description, path + ":" + std::to_string(c.line) + ": " + c.what);
    EXPECT_EQ(run.CurrentProcedure, c.procedure);
    EXPECT_EQ(run.CurrentAction, "Reading .OBJ file");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadErrorTest,
    ::testing::Values(
        ErrorCase{"ShortVertex", "v 1 2 3\n\nv 1 2\n", 3, "vertex statement needs 3 numbers", "in ParseNum"},
        ErrorCase{"ShortNormal", "vn 1 2 a\n", 1, "normal statement needs 3 numbers", "in ParseNum"},
        ErrorCase{"ShortTextureCoordinate", "vt 0.5\n", 1, "texture coordinate statement needs 2 numbers", "in ParseNum"},
        ErrorCase{"HugeValue", "v 1 2 1e999\n", 1, "Overflow: the number 1e999 is too large", "in ParseNum"},
        ErrorCase{"HugeIndex", "v 1 2 3\r\nf 1 3000000000 1\r\n", 2, "Overflow: the index 3000000000 is too large",
                  "in FetchNumberFrom"},
        ErrorCase{"HugeNegativeIndex", "f 1//-2147483649\n", 1, "Overflow: the index -2147483649 is too large",
                  "in FetchNumberFrom"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ObjReaderTest, VertexIndexOutOfRangeEndsTheReadNamingTheFace) {
    std::string description = readError("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n");
    EXPECT_EQ(description, path + ": face 2 names vertex 4, outside the valid range 1 to 3");
    EXPECT_EQ(run.CurrentProcedure, "in DegenerateTriangle");

    run.RemoveDegenerates = false;  // unchecked: the writers check their indices
    read("v 0 0 0\nf 1 2 4\nf -5 0 1\n");
    EXPECT_EQ(store.TriangleCount(), 2);
}

TEST_F(ObjReaderTest, UnopenablePathsNameThePath) {
    std::string missing = folder.file("missing.obj");
    EXPECT_THROW(readFile(missing), ConversionError);
    try {
        readFile(missing);
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.description(), missing + ": cannot open: No such file or directory");
    }
    EXPECT_EQ(run.CurrentProcedure, "in ReadOBJ");
    EXPECT_EQ(run.SourceFile, missing);

    std::filesystem::create_directory(folder.file("figure.obj"));
    try {
        readFile(folder.file("figure.obj"));
        ADD_FAILURE();
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.description(), folder.file("figure.obj") + ": cannot open: Is a directory");
    }
    EXPECT_EQ(run.CurrentProcedure, "in ReadOBJ");

    // Read twice, a pipe would lose its lines to the first pass, and /dev/zero never ends.
    const std::string pipe = folder.file("pipe.obj");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& device : {pipe, std::string("/dev/zero")}) {
        try {
            readFile(device);
            ADD_FAILURE() << device;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.description(), device + ": cannot open: not a file but a pipe, a terminal or a device, which "
                                                    "cannot be read twice");
        }
    }
}

}  // namespace
}  // namespace marlquin
