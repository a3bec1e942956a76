// The line reader: every kind of line end, lines across blocks, binary data, a path that cannot be
// opened, and the parts a file is split into for reading at once.
#include "mesh/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/mesh/obj_files.h"

namespace marlquin {
namespace {

using testing::TempFolder;
using namespace std::string_literals;

// Copies each view into a string of its own, so the collected lines do not depend on what the
// reader does with its storage at the next call.
std::vector<std::string> linesOf(const std::string& path) {
    LineReader reader;
    reader.open(path);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

struct LineEndCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

class LineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndTest, SplitsAtEveryKindOfLineEnd) {
    TempFolder folder;
    EXPECT_EQ(linesOf(folder.write("a.obj", GetParam().bytes)), GetParam().lines);
}

// A CR LF pair is one line end, but LF CR is two. In Mixed, "a\r\n\nb\r\rc\n\rd" gives a (CR LF),
// an empty line (LF), b (CR), an empty line (CR), c (LF), an empty line (CR) and d without an end.
// A final line end opens no further line, so "\n" is one empty line while an empty file has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndTest,
    ::testing::Values(LineEndCase{"Empty", "", {}}, LineEndCase{"LineFeeds", "a\nb\n", {"a", "b"}},
                      LineEndCase{"CarriageReturns", "a\rb\r", {"a", "b"}},
                      LineEndCase{"Pairs", "a\r\nb\r\n", {"a", "b"}},
                      LineEndCase{"Mixed", "a\r\n\nb\r\rc\n\rd", {"a", "", "b", "", "c", "", "d"}},
                      LineEndCase{"NoFinalLineEnd", "a\nb", {"a", "b"}}, LineEndCase{"OnlyALineEnd", "\n", {""}},
                      LineEndCase{"ByteOrderMark", "\xEF\xBB\xBFv 1\n", {"v 1"}},
                      LineEndCase{"ByteOrderMarkOnlyAtTheStart", "a\n\xEF\xBB\xBF\n", {"a", "\xEF\xBB\xBF"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Lines that cross the end of a block, a CR LF pair split by it, and a line longer than the buffer.
TEST(LineReader, LinesAcrossBlocksReadWhole) {
    // The first line is one byte short of a block, so its CR is the last byte of block one and its
    // LF the first byte of block two. Taken apart, the pair would give an extra empty line. The
    // second line is longer than three blocks.
    const std::size_t block = LineReader::kBlockSize;
    std::string first(block - 1, 'a');
    std::string longLine(3 * block + 17, 'b');
    std::string bytes = first + "\r\n" + longLine + "\rc\r";
    TempFolder folder;
    std::string path = folder.write("a.obj", bytes);
    EXPECT_EQ(linesOf(path), (Lines{first, longLine, "c"}));

    LineReader reader;  // a second pass through the same reader reads the same lines
    std::string_view line;
    for (int pass = 0; pass < 2; ++pass) {
        reader.open(path);
        int count = 0;
        while (reader.next(line)) ++count;
        EXPECT_EQ(count, 3);
    }
}

TEST(LineReader, RecognisesBinaryData) {
    TempFolder folder;
    // The NUL sits at byte 71680, past the first 64 KiB, and the file still counts as text: the
    // check covers only the start of a file. The s suffix on the literals below keeps their NULs,
    // where a plain literal would end at the first one. A UTF-16 mark at the very start is enough
    // without a NUL, but a lone FF or a mark further on is not.
    std::string late(70 * 1024, 'x');
    late += '\0';
    struct Case {
        std::string bytes;
        bool binary;
    } cases[] = {{"v 1 2 3\n", false},          {"v 1\0 2"s, true},     {"\xFF\xFEv\0"s, true},
                 {"\xFE\xFF\0v"s, true},         {"\xFF\xFEv 1\n", true},  {"\xFE\xFFv 1\n", true},
                 {"\xFFv 1\n", false},           {"v\xFF\xFE 1\n", false}, {late, false},
                 {"", false},                     {"\xEF\xBB\xBFv 1", false}};
    for (const Case& c : cases) {
        LineReader reader;
        reader.open(folder.write("a.obj", c.bytes));
        EXPECT_EQ(reader.holdsBinaryData(), c.binary) << c.bytes.substr(0, 8);
    }
}

TEST(LineReader, NamesThePathWhenItCannotOpen) {
    TempFolder folder;
    LineReader reader;
    std::string missing = folder.file("missing.obj");
    try {
        reader.open(missing);
        ADD_FAILURE();
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.description(), missing + ": cannot open: No such file or directory");
    }
}


// Lines start at 0, 4, 7, 10 and 11; the end of the file (13) counts as a start.
const std::string kCutBytes = "ab\r\ncd\ref\n\ngh";

TEST(LineReader, FindsWhereTheLinesSplit) {
    TempFolder folder;
    LineReader file;
    file.open(folder.write("a.obj", kCutBytes));
    // An offset that starts a line gives itself, any other the next start: 5 lies in "cd" and
    // gives 7, 12 lies in the last line and gives the end, 13. Offset 3 is the LF of a pair, so it
    // gives 4. When the window is too short to settle the answer, the result is empty instead of a
    // guess.
    struct Case {
        uint64_t offset;
        std::size_t window;
        std::optional<uint64_t> start;
    } cases[] = {{1, 64, 4},  {2, 64, 4},  {3, 64, 4},  {4, 64, 4},  {5, 64, 7},           {7, 64, 7},
                 {8, 64, 10}, {10, 64, 10}, {11, 64, 11}, {12, 64, 13}, {5, 1, std::nullopt},
                 {2, 0, std::nullopt}};  // the window ends at a CR whose LF may follow
    for (const Case& c : cases) EXPECT_EQ(file.lineStartFrom(c.offset, c.window), c.start) << c.offset << " " << c.window;
    for (uint64_t offset = 0; offset <= kCutBytes.size(); ++offset) {
        const bool starts = offset == 0 || offset == 4 || offset == 7 || offset == 10 || offset == 11 || offset == 13;
        EXPECT_EQ(file.beginsLine(offset), starts) << offset;
    }
}

TEST(LineReader, PartsReadTheirLinesAndNoticeAShorterFile) {
    TempFolder folder;
    const std::string path = folder.write("a.obj", kCutBytes);
    LineReader file;
    file.open(path);
    LineReader part;
    std::vector<std::string> lines;
    std::string_view line;
    // The part runs from 4 up to but not including 11: it owns the lines that start at 4, 7 and
    // 10, and the one at 11 is left to the next part. Both bounds are line starts, so neighbouring
    // parts neither share nor lose a line.
    part.openPart(file, 4, 11, 2);  // a block shorter than the lines
    while (part.next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (Lines{"cd", "ef", ""}));
    EXPECT_FALSE(part.endedEarly());

    // Nine bytes leave "ab\r\ncd\ref", so the part meets the end of the file before its bound of
    // 11. It still hands out "ef", now without a line end, and only endedEarly() tells that the
    // range was cut short; a caller has to ask for it after the last line.
    std::filesystem::resize_file(path, 9);
    part.openPart(file, 4, 11, 2);
    lines.clear();
    while (part.next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (Lines{"cd", "ef"}));
    EXPECT_TRUE(part.endedEarly());
}

}  // namespace
}  // namespace marlquin
