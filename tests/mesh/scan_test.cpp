// The number scanner of the reader: the next number run of a line, none left, an overflow, and
// decimals rounded as a correctly rounded conversion rounds them.
#include "mesh/scan.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using testing::JobFixture;

// One line given to ParseNum, the value it must return and the text it must leave in the line. The
// sign of a zero counts, so 0 and -0.0 are different expectations.
struct ParseCase {
    const char* line;
    double value;
    const char* rest;
};

class ParseNumTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumTest, ConsumesTheNextNumberRun) {
    JobFixture f;
    const ParseCase& c = GetParam();
    SCOPED_TRACE(c.line);
    std::string_view line = c.line;
    // ParseNum takes the view by reference and moves it past what it consumed, so successive calls
    // can walk along one line.
    double value = ParseNum(f.job, line);
    EXPECT_EQ(value, c.value);
    // -0.0 equals 0.0 under ==, so only the sign bit shows that "-0" and "-1e-400" keep their
    // minus.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    EXPECT_EQ(line, c.rest);
    EXPECT_EQ(f.run.CurrentProcedure, "in ParseNum");
}

// A run can be longer than the number it yields, and all of it is consumed: "1-2" gives 1 and
// leaves nothing, while "1.2.3/4" gives 1.2 and stops at the slash. A run without a valid number,
// such as "E5" or "-", gives 0 instead of failing. The blank after a run stays in the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumTest,
    ::testing::Values(ParseCase{"t 0.5 0.25", 0.5, " 0.25"}, ParseCase{" 0.25", 0.25, ""},
                      ParseCase{"1.5e-3,2", 0.0015, ",2"}, ParseCase{"E5 x", 0, " x"}, ParseCase{"abc-", 0, ""},
                      ParseCase{"1-2", 1, ""}, ParseCase{"1.2.3/4", 1.2, "/4"}, ParseCase{"+5", 5, ""},
                      ParseCase{"+-5", 0, ""}, ParseCase{"-", 0, ""}, ParseCase{".", 0, ""}, ParseCase{"-.5", -0.5, ""},
                      ParseCase{"5.", 5, ""}, ParseCase{"1e", 1, ""}, ParseCase{"-0", -0.0, ""},
                      ParseCase{"\t0.1\t", 0.1, "\t"}, ParseCase{"12345678901234567890", 12345678901234567890.0, ""},
                      ParseCase{"0.30000000000000004", 0.30000000000000004, ""},
                      ParseCase{"1.7976931348623157e308", std::numeric_limits<double>::max(), ""},
                      ParseCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), ""},
                      ParseCase{"1e-400", 0, ""}, ParseCase{"-1e-400", -0.0, ""},
                      ParseCase{"0.000000000000000000000000000000000000000000000000000000000000000000000000001e-300", 0, ""}));

// Unlike "-", which is a run worth 0, these lines have no run at all. The line is still used up
// when the exception leaves ParseNum.
TEST(ParseNum, FailsWhenNoNumberIsLeft) {
    for (const char* line : {"", "   ", "vt", "abc /"}) {
        JobFixture f;
        std::string_view rest = line;
        EXPECT_THROW(ParseNum(f.job, rest), NoNumberLeft) << line;
        EXPECT_EQ(rest, "");
        EXPECT_EQ(f.run.CurrentProcedure, "in ParseNum");
    }
}

TEST(ParseNum, ValueTooLargeForADoubleIsAnOverflow) {
    // The third value lies just above the largest double, which the cases above read as
    // 1.7976931348623157e308. In the last, the exponent alone would fit, but twenty zeros after
    // the 1 bring the value to 1e320.
    for (const char* line : {"1e309", "-1.8e308", "1.7976931348623159e308", "100000000000000000000e300"}) {
        JobFixture f;
        std::string_view rest = line;
        try {
            ParseNum(f.job, rest);
            ADD_FAILURE() << line << " was read";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.description(), "Overflow: the number " + std::string(line) + " is too large");
        }
    }
}

// The quick path for plain decimals must give exactly what a correctly rounding conversion gives.
TEST(NumberValue, PlainDecimalsMatchACorrectlyRoundedConversion) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        int digits = 1 + static_cast<int>(random() % 17);
        std::string text = (random() % 2) ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        // The point goes 0 to digits places before the end, so never ahead of the minus: "-123"
        // can become "-123." or "-.123".
        text.insert(text.end() - static_cast<std::ptrdiff_t>(random() % static_cast<unsigned>(digits + 1)), '.');
        if (text == "." || text == "-.") continue;
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(numberValue(text), expected) << text;
        JobFixture f;
        // ParseNum shortens the view it is given, so it gets one of its own and text stays whole
        // for the failure message.
        std::string_view line = text;
        ASSERT_EQ(ParseNum(f.job, line), expected) << text;
    }
}

struct FetchCase {
    const char* text;
    const char* number;
};

class FetchNumberFromTest : public ::testing::TestWithParam<FetchCase> {};

// In contrast to ParseNum, the argument is left as it was, and only blanks and tabs are passed
// over: "x1" and "/5" give an empty result, not a later number.
TEST_P(FetchNumberFromTest, GivesTheNumberRunAtTheStart) {
    JobFixture f;
    const std::string text = GetParam().text;
    SCOPED_TRACE(text);
    std::string_view argument = text;
    EXPECT_EQ(FetchNumberFrom(f.job, argument), GetParam().number);
    EXPECT_EQ(argument, text);
    EXPECT_EQ(f.run.CurrentProcedure, "in FetchNumberFrom");
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchNumberFromTest,
                         ::testing::Values(FetchCase{"12/5/7", "12"}, FetchCase{"  7", "7"}, FetchCase{"/5", ""},
                                           FetchCase{"x1", ""}, FetchCase{"", ""}, FetchCase{"-3/1", "-3"},
                                           FetchCase{"\t7\t", "7"}, FetchCase{"1.5e+3 2", "1.5e+3"}));

}  // namespace
}  // namespace marlquin
