// Numbers read from text: indices rounded with halves to the even neighbour and checked against the
// 32-bit range, and excerpts of text that never split a UTF-8 letter.
#include "numbers/from_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace marlquin {
namespace {

struct IndexCase {
    const char* text;
    int32_t index;
};

class IndexValueTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexValueTest, RoundsHalvesToEven) { EXPECT_EQ(indexValue(GetParam().text), GetParam().index) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(Cases, IndexValueTest,
                         ::testing::Values(IndexCase{"", 0}, IndexCase{"7", 7}, IndexCase{"-1", -1}, IndexCase{"2.5", 2},
                                           IndexCase{"3.5", 4}, IndexCase{"0.5", 0}, IndexCase{"-2.5", -2},
                                           IndexCase{"1e2", 100}, IndexCase{"+7", 7}, IndexCase{".", 0}, IndexCase{"-", 0},
                                           IndexCase{"1-2", 1}, IndexCase{"999999999", 999999999},
                                           IndexCase{"0000000000012", 12}, IndexCase{"2147483647", 2147483647},
                                           IndexCase{"-2147483648", std::numeric_limits<int32_t>::min()},
                                           IndexCase{"2147483647.4", 2147483647}));

TEST(IndexValue, IndexOutsideThe32BitRangeIsAnOverflow) {
    for (const char* text : {"2147483648", "3000000000", "-2147483649", "2147483647.5", "1e10"}) {
        try {
            indexValue(text);
            ADD_FAILURE() << text << " was read";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.description(), "Overflow: the index " + std::string(text) + " is too large");
        }
    }
}

TEST(Excerpt, CutsLongTextBeforeAUtf8Sequence) {
    EXPECT_EQ(excerpt("short", 10), "short");
    EXPECT_EQ(excerpt("abcdefgh", 4), "abcd...");
    EXPECT_EQ(excerpt("ab\xC3\xA4xyz", 3), "ab...");  // the 2-byte letter would be split at 3
    EXPECT_EQ(excerpt("\xB0\xB0\xB0\xB0\xB0\xB0", 5), "\xB0\xB0\xB0\xB0\xB0...");  // not UTF-8: cut where asked
    EXPECT_EQ(excerpt(std::string("a\0b", 3), 10), "a\\0b");  // a message would end at the NUL
    // A cut inside a 3- or 4-byte sequence goes back to its first byte, past every byte that
    // continues it; a cut just after one keeps it whole.
    const std::string euro = "ab\xE2\x82\xACxyz", smile = "ab\xF0\x9F\x98\x80xyz";
    const struct {
        const std::string& text;
        std::size_t limit;
        std::string cut;
    } cases[] = {{euro, 3, "ab..."},  {euro, 4, "ab..."},  {euro, 5, "ab\xE2\x82\xAC..."},
                 {smile, 3, "ab..."}, {smile, 4, "ab..."}, {smile, 5, "ab..."},
                 {smile, 6, "ab\xF0\x9F\x98\x80..."}, {euro, 2, "ab..."}};
    for (const auto& c : cases) EXPECT_EQ(excerpt(c.text, c.limit), c.cut) << ::testing::PrintToString(c.text) << " " << c.limit;
}

}  // namespace
}  // namespace marlquin
