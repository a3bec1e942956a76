// Numbers as text: the double and single forms, whole numbers, signs, non-finite values and the
// room they take, matched against C's formatting over millions of values.
#include "numbers/to_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace marlquin {
namespace {

// One input with the exact text that bareNumber must return for it.
struct DoubleCase {
    double value;
    const char* bare;
};

// Fifteen significant digits, trailing zeros dropped. The exponent form starts below 10^-4 and
// from 10^15 on, judged after rounding: 0.0001 stays fixed, 0.00001 becomes 1E-05, and
// 999999999999999.5 rounds up to 10^15 and so becomes 1E+15.
TEST(NumberForms, DoubleGeneralForm) {
    const DoubleCase cases[] = {
        {2.50, "2.5"},
        {3.0, "3"},
        {-2.5, "-2.5"},
        {100, "100"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.00001, "1E-05"},
        {-0.00001, "-1E-05"},
        {0.0000123, "1.23E-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1.5e20, "1.5E+20"},
        {1234567890123456.0, "1.23456789012346E+15"},  // 16 digits before the point
        {123456789012345.0, "123456789012345"},        // 15 digits keep the fixed form
        {999999999999999.5, "1E+15"},                  // rounding carries into a new digit
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1e-300, "-1E-300"},
        {1e100, "1E+100"},
        {5e-324, "4.94065645841247E-324"},  // the smallest subnormal
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {0.6, "0.6"},
        {-0.120208, "-0.120208"},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(bareNumber(c.value), c.bare) << c.value;
    }
}

// The field is a float so that the float overload is chosen. Widened to double first, 0.2f would
// show the digits behind its seventh, as 0.200000002980232.
TEST(NumberForms, SingleKeepsSevenDigits) {
    const struct {
        float value;
        const char* bare;
    } cases[] = {
        {0.2f, "0.2"},
        {0.6f, "0.6"},
        {static_cast<float>(3 * (1.0 / 7)), "0.4285714"},
        {12345678.0f, "1.234568E+07"},  // 8 digits before the point
        {1234567.0f, "1234567"},
        {-0.0f, "0"},
        {9.40485052e-38f, "9.404851E-38"},  // its shortest text has only six digits
        {1e-45f, "1.401298E-45"},
    };
    for (const auto& c : cases) EXPECT_EQ(bareNumber(c.value), c.bare) << c.value;
}

// Integers are not cut to the digits of a float or double: ten digits come out in full. 2147483648
// does not fit a 32-bit int, so the smallest value is written as a subtraction.
TEST(NumberForms, WholeNumbersKeepAllDigits) {
    EXPECT_EQ(bareNumber(int32_t{2147483647}), "2147483647");
    EXPECT_EQ(bareNumber(int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(bareNumber(int16_t{-32768}), "-32768");
    EXPECT_EQ(signedNumber(int32_t{0}), " 0");
    EXPECT_EQ(printedNumber(int16_t{7}), " 7 ");
}

TEST(NumberForms, SignedAndPrintedSurroundTheGeneralForm) {
    EXPECT_EQ(signedNumber(0.00001), " 1E-05");
    EXPECT_EQ(signedNumber(-0.00001), "-1E-05");
    EXPECT_EQ(bareNumber(5.0), "5");
    EXPECT_EQ(signedNumber(5.0), " 5");
    EXPECT_EQ(printedNumber(5.0), " 5 ");
    EXPECT_EQ(printedNumber(-2.5), "-2.5 ");
    // Negative zero counts as zero before the sign is chosen, so it gets the space of a
    // non-negative number and not a minus.
    EXPECT_EQ(signedNumber(-0.0), " 0");
    EXPECT_EQ(printedNumber(-0.0), " 0 ");
    EXPECT_EQ(signedNumber(0.2f), " 0.2");
}

TEST(NumberForms, NonFiniteValuesReadAsInC) {
    EXPECT_EQ(bareNumber(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(signedNumber(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(bareNumber(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

// The limit has to include the space that printedNumber appends. The first text is the longest:
// sign, 15 digits, point and E-300 make 22 characters, 23 with the space. The fixed form with
// three zeros behind the point comes to 22.
TEST(NumberForms, LongestTextsFitTheRoomGiven) {
    EXPECT_LE(printedNumber(-1.23456789012345e-300).size(), kMaxNumberChars);
    EXPECT_LE(printedNumber(-0.000123456789012345).size(), kMaxNumberChars);
    EXPECT_LE(printedNumber(-1.234567e-38f).size(), kMaxNumberChars);
    EXPECT_LE(printedNumber(int32_t{-2147483647 - 1}).size(), kMaxNumberChars);
}

// C's own "%.15G" and "%.7G" in the C locale (a test program never leaves it), with the negative
// zero that this program writes as zero.
std::string cFormat(const char* format, double value) {
    // The longest "%.15G" text has 22 characters, so 64 leave ample room for it and the
    // terminator.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    // Only the whole text "-0" is changed; "-0.5" keeps its sign.
    return s == "-0" ? "0" : s;
}

// Values of every magnitude (random bit patterns), values like those of OBJ files (few decimals
// at many scales), the neighbours of the rounding and exponent-form boundaries, and subnormals.
std::vector<double> doublesToCompare() {
    std::vector<double> values;
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 1000000; ++i) {
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // A pattern whose exponent bits are all ones is an infinity or a NaN, about one in 2048,
        // and is left out here.
        if (std::isfinite(d)) values.push_back(d);
    }
    std::uniform_int_distribution<int64_t> mantissa(-9999999999, 9999999999);
    std::uniform_int_distribution<int> scale(-24, 24);
    for (int i = 0; i < 1000000; ++i) values.push_back(static_cast<double>(mantissa(random)) * std::pow(10.0, scale(random)));
    std::uniform_real_distribution<double> coordinate(-1000, 1000);
    for (int i = 0; i < 500000; ++i) values.push_back(std::round(coordinate(random) * 1e6) / 1e6);
    // The range runs past both ends of double on purpose: 10^-330 becomes zero and 10^310
    // infinity, so the steps below also reach the smallest subnormals and the largest finite
    // value.
    for (int e = -330; e <= 310; ++e) {
        double p = std::pow(10.0, e);
        // With 15 digits kept, 9.999999999999995 lies halfway between 9.99999999999999 and 10, and
        // 1.000000000000005 halfway between 1 and 1.00000000000001. A slip in rounding shows at
        // such places first.
        for (double near : {p, 0.5 * p, 9.999999999999995 * p, 9.99999999999999 * p, 1.000000000000005 * p})
            for (int k = -3; k <= 3; ++k) {
                double d = near;
                // A negative k steps towards zero and a positive one away from it, one
                // representable value at a time; k = 0 keeps the value itself.
                for (int step = 0; step < std::abs(k); ++step) d = std::nextafter(d, k < 0 ? 0.0 : HUGE_VAL);
                values.push_back(d);
                values.push_back(-d);
            }
    }
    for (int i = 0; i < 100000; ++i) {
        // The mask clears the sign and the exponent, which leaves only the 52 fraction bits.
        uint64_t bits = random() & ((uint64_t{1} << 52) - 1);  // subnormal
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    return values;
}

TEST(NumberForms, DoubleMatchesCFormatOnMillionsOfValues) {
    int mismatches = 0;
    for (double d : doublesToCompare()) {
        std::string expected = cFormat("%.15G", d);
        // The count goes up only on a mismatch, since && stops before it otherwise. Ten are
        // printed and the rest just counted, so a broad failure does not flood the log.
        if (bareNumber(d) != expected && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << std::hexfloat << d << ": " << bareNumber(d) << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

// Values of up to eight decimals below 10^7 take a short way; these are the values at its edges:
// every count of decimals from none to ten, magnitudes from below 10^-4 to above 10^7, and the
// neighbours of each that are one to three steps of the type away.
TEST(NumberForms, FewDecimalsMatchCFormatAtTheEdgesOfTheirShortWay) {
    std::mt19937_64 random(5);
    std::vector<double> values;
    for (int decimals = 0; decimals <= 10; ++decimals)
        for (double magnitude : {1e-5, 9.9e-5, 1e-4, 1.00001e-4, 0.5, 1.0, 9.99, 123.0, 99999.0, 9999999.0, 1e7, 1.2e7}) {
            const double scale = std::pow(10.0, decimals);
            for (int i = 0; i < 200; ++i) {
                // Whole steps of the last decimal, from -500 to 499. With magnitude 0.5 and two
                // decimals the value falls between -4.5 and 5.49, so small magnitudes also give
                // zero and negative values.
                const double jitter = static_cast<double>(random() % 1000) - 500;
                double value = std::round(magnitude * scale + jitter) / scale;
                for (int step = -3; step <= 3; ++step) {
                    double near = value;
                    for (int k = 0; k < std::abs(step); ++k) near = std::nextafter(near, step < 0 ? 0.0 : HUGE_VAL);
                    values.push_back(near);
                    values.push_back(-near);
                }
            }
        }
    int mismatches = 0;
    for (double d : values) {
        std::string expected = cFormat("%.15G", d);
        if (bareNumber(d) != expected && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << std::hexfloat << d << ": " << bareNumber(d) << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberForms, SingleMatchesCFormatOnMillionsOfValues) {
    std::mt19937 random(7);
    int mismatches = 0;
    for (int i = 0; i < 2000000; ++i) {
        auto bits = static_cast<uint32_t>(random());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        // The float widens to double without change, so C rounds exactly the value that bareNumber
        // gets.
        std::string expected = cFormat("%.7G", f);
        if (bareNumber(f) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << f << ": " << bareNumber(f) << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace marlquin
