// What the reader tells about lines it does not take as they are written: a warning at the file
// and line of each element line read other than written (ten a file, then their count), and one
// summary per file of everything it dropped or changed, whatever the once-per-file rule showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/statement_reader.h"
#include "tests/mesh/obj_files.h"

namespace marlquin {
namespace {

using testing::ObjReaderTest;

struct ElementLineCase {
    const char* name;
    const char* line;
    PointRecord read;      // a texture coordinate's U and V in X and Y
    const char* warning;   // after "The <kind> statement '<line>' holds "; nullptr: none
};

class ElementLineTest : public ObjReaderTest, public ::testing::WithParamInterface<ElementLineCase> {};

TEST_P(ElementLineTest, IsReadAsScannedAndWarnsWhenThatIsNotAsWritten) {
    const ElementLineCase& c = GetParam();
    read("# first\n" + std::string(c.line) + "\n");
    const std::string_view line = c.line;
    PointRecord got;
    std::string kind;
    if (line.starts_with("vt")) {
        got = {store.UVs[1].U, store.UVs[1].V, 0};
        kind = "texture coordinate";
    } else if (line.starts_with("vn")) {
        got = store.Normals[1];
        kind = "normal";
    } else {
        got = store.Vertices[1];
        kind = "vertex";
    }
    EXPECT_EQ(got.X, c.read.X);
    EXPECT_EQ(got.Y, c.read.Y);
    EXPECT_EQ(got.Z, c.read.Z);
    if (c.warning == nullptr) {
        EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
        EXPECT_EQ(ui.summaries, std::vector<std::string>{path + ": "});
        return;
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The " + kind + " statement '" + c.line + "' holds " + c.warning);
    EXPECT_EQ(ui.messages[0].file, path);
    EXPECT_EQ(ui.messages[0].line, 2);
    EXPECT_EQ(ui.summaries, std::vector<std::string>{path + ": 1 vertex, normal or texture line read other than written"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementLineTest,
    ::testing::Values(
        ElementLineCase{"DecimalCommas", "v 1,5 2,5 3,5", {1, 5, 2},
                        "text that is not a number, which is skipped: it is read as 1 5 2."},
        ElementLineCase{"Hexadecimal", "v 0x10 0 0", {0, 10, 0},
                        "text that is not a number, which is skipped: it is read as 0 10 0."},
        ElementLineCase{"LettersShiftTheNumbers", "vn 1 a 2 3", {1, 2, 3},
                        "text that is not a number, which is skipped: it is read as 1 2 3."},
        ElementLineCase{"RunWithoutAValidNumber", "v 1 - 2", {1, 0, 2},
                        "text that is not a number, which is skipped: it is read as 1 0 2."},
        ElementLineCase{"RunLongerThanItsNumber", "vt 1-2 3", {1, 3, 0},
                        "text that is not a number, which is skipped: it is read as 1 3."},
        ElementLineCase{"TooManyForAVertex", "v 1 2 3 1 7", {1, 2, 3}, "more than 4 numbers; the others are ignored: it is read as 1 2 3."},
        ElementLineCase{"TooManyForANormal", "vn 0 0 1 0", {0, 0, 1}, "more than 3 numbers; the others are ignored: it is read as 0 0 1."},
        ElementLineCase{"TooManyForATextureCoordinate", "vt 0.5 1 0 0", {0.5, 1, 0},
                        "more than 3 numbers; the others are ignored: it is read as 0.5 1."},
        ElementLineCase{"VertexWithWeight", "v 1 2 3 1", {1, 2, 3}, nullptr},
        ElementLineCase{"TextureCoordinateWithDepth", "vt 0.5 1 0", {0.5, 1, 0}, nullptr},
        ElementLineCase{"TabsExponentsAndSigns", "v\t1e2 +2\t-.5", {100, 2, -0.5}, nullptr},
        ElementLineCase{"CommentAfterTheValues", "vn 0 1 0 # up", {0, 1, 0}, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ObjReaderTest, ElementLinesReadOtherwiseShowTenWarningsThenTheirCount) {
    std::string text;
    for (int i = 0; i < 13; ++i) text += "v 1,5 2 3\n";
    read(text);
    ASSERT_EQ(ui.messages.size(), 11u);
    EXPECT_EQ(ui.messages[9].line, 10);
    EXPECT_EQ(ui.messages[10].text, "3 more vertex, normal or texture lines of figure.obj are read other than written.");
    EXPECT_EQ(ui.messages[10].file, path);
    EXPECT_EQ(ui.messages[10].line, 0);
    EXPECT_EQ(ui.summaries, std::vector<std::string>{path + ": 13 vertex, normal or texture lines read other than written"});
}

// An "s off" line is the first governed warning and hides the one about the cut face; the
// summary still names both, and every other line the reader dropped or changed (the capped face
// also has too many corners, and the backslash ends its face line as text that is no corner).
TEST_F(ObjReaderTest, SummaryCountsWhatTheOncePerFileRuleHid) {
    std::string huge = "f";
    for (int i = 0; i < 40000; ++i) huge += " 1";
    read("v 0 0 0\nv 1 0 0\nv 0 1 0\ns off\no body\nS 1\nl 1 2\n" + huge + "\nf 1 2\nf 1 2 3 x\nf 1 2 3 \\\n  3 2 1\nvp 1\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, unsupportedStatementWarning("s off"));
    EXPECT_EQ(ui.messages[0].line, 4);
    EXPECT_EQ(ui.summaries,
              std::vector<std::string>{path +
                                       ": skipped statements s x2, o x1, l x1, 3 x1, vp x1; 1 face cut to 32000 corners; "
                                       "2 faces cut short at text that begins no corner; 2 faces with fewer than 3 or more "
                                       "than 20000 corners; 1 line ending in a backslash, not joined with the next"});
}

TEST_F(ObjReaderTest, WarningsNameTheFileAndLine) {
    read("v 0 0 0\nv 1 0 0\n\nv 0 1 0\nvn 0 0 1\nf 1//1 2// 3//1\no part\n");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Normal missing for face # 1");
    EXPECT_EQ(ui.messages[0].line, 6);
    EXPECT_EQ(ui.messages[1].line, 7);
    for (const auto& message : ui.messages) EXPECT_EQ(message.file, path);
}

// A NUL byte after the part that tells a text file from a binary one would end the quoted line
// of a message early.
TEST_F(ObjReaderTest, NulByteInAQuotedLineIsShownAndNamed) {
    read(std::string(70000, '#') + "\no a" + std::string(1, '\0') + "b\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "UNSUPPORTED statement encountered:'o a\\0b' This will be discarded because Marlquin doesn't know about it "
              "yet. (The line holds binary data; a NUL byte is shown as \\0.)");
}

}  // namespace
}  // namespace marlquin
