// The whole number a property page reads from a text: the leading number, and an overflow beyond 32
// bits.
#include "controls/page_text.h"

#include <gtest/gtest.h>

#include "controls/control_framework.h"

namespace marlquin::controls {
namespace {

struct TextCase {
    const char* text;
    std::int32_t value;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class WholeNumberFromTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(WholeNumberFromTextTest, ReadsTheLeadingNumber) {
    EXPECT_EQ(wholeNumberFromText(GetParam().text), GetParam().value);
}

// Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Blanks are skipped even between
// digits, and an exponent without digits is dropped, so 1e reads as 1.
INSTANTIATE_TEST_SUITE_P(Texts, WholeNumberFromTextTest,
                         ::testing::Values(TextCase{"4890", 4890}, TextCase{"  4 890 ", 4890}, TextCase{"+12", 12},
                                           TextCase{"-7", -7}, TextCase{"2.5", 2}, TextCase{"3.5", 4},
                                           TextCase{"-2.5", -2}, TextCase{".5", 0}, TextCase{"1,5", 1},
                                           TextCase{"12px", 12}, TextCase{"1e3", 1000}, TextCase{"1e", 1},
                                           TextCase{"", 0}, TextCase{"abc", 0}, TextCase{"-", 0},
                                           TextCase{"inf", 0}, TextCase{"nan", 0}, TextCase{"&H10", 0},
                                           TextCase{"+-1", 0}));

TEST(WholeNumberFromText, AValueBeyond32BitsIsAnOverflow) {
    // The first two lie one step outside the 32-bit range; 1e300 still fits a double, while 1e999
    // does not.
    for (const char* text : {"2147483648", "-2147483649", "1e300", "1e999"}) {
        try {
            wholeNumberFromText(text);
            ADD_FAILURE() << text;
        } catch (const ControlError& e) {
            EXPECT_EQ(e.number(), kErrOverflow) << text;
        }
    }
    EXPECT_EQ(wholeNumberFromText("2147483647"), 2147483647);
}

}  // namespace
}  // namespace marlquin::controls
