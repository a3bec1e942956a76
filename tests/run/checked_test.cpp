// The 16- and 32-bit widths hold at their edges: the last value that fits is kept, the first that
// does not is an overflow error naming what overflowed, and nothing wraps.
#include "run/checked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace marlquin {
namespace {

// Runs edge values through the checked conversions, counter and sum, comparing either the result
// or the error's text. The tests share this helper, which turns a ConversionError into its
// description and gives an empty string when nothing is thrown, so a missing error fails the
// comparison.
std::string overflowOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConversionError& error) {
        return error.description();
    }
    return "";
}

TEST(Checked, NarrowingKeepsWhatFitsAndRefusesWhatDoesNot) {
    // Each row pairs a value with the widths that hold it: 32768 is one past the 16-bit maximum,
    // yet fits 32 bits.
    const struct {
        long long value;
        bool fits16, fits32;
    } cases[] = {{0, true, true},           {32767, true, true},          {32768, false, true},
                 {-32768, true, true},      {-32769, false, true},        {2147483647LL, false, true},
                 {2147483648LL, false, false}, {-2147483648LL, false, true}, {-2147483649LL, false, false}};
    for (const auto& c : cases) {
        // Names the value in a failure, since all rows share the same checks.
        SCOPED_TRACE(c.value);
        if (c.fits16) EXPECT_EQ(to16(c.value, "x"), c.value);
        else EXPECT_EQ(overflowOf([&] { to16(c.value, "the count"); }), "Overflow: the count is too large");
        if (c.fits32) EXPECT_EQ(to32(c.value, "x"), c.value);
        else EXPECT_EQ(overflowOf([&] { to32(c.value, "the count"); }), "Overflow: the count is too large");
    }
}

TEST(Checked, CountersStopAtTheirWidthInsteadOfWrapping) {
    int16_t groups = 32766;
    raise(groups, "the number of groups");
    EXPECT_EQ(groups, 32767);
    EXPECT_EQ(overflowOf([&] { raise(groups, "the number of groups"); }), "Overflow: the number of groups is too large");
    // The refused raise must leave the counter at 32767.
    EXPECT_EQ(groups, 32767);

    EXPECT_EQ(checkedAdd<int32_t>(2147483000, 647, "x"), 2147483647);
    EXPECT_EQ(overflowOf([] { checkedAdd<int32_t>(2147483647, 1, "the sum"); }), "Overflow: the sum is too large");
    // The minimum is written as a subtraction because 2147483648 alone does not fit a 32-bit int.
    EXPECT_EQ(overflowOf([] { checkedAdd<int32_t>(-2147483647 - 1, -1, "the sum"); }), "Overflow: the sum is too large");
}

}  // namespace
}  // namespace marlquin
