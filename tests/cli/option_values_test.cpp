// The numbers of the command line's options, as users write them and as they must not be taken,
// and the progress line of a long run.
#include <gtest/gtest.h>

#include <optional>

#include "cli/batch.h"
#include "cli/console_ui.h"
#include "cli/option_values.h"
#include "cli/session.h"

namespace marlquin::cli {
namespace {

TEST(OptionValues, WholeNumbersAreDecimalDigitsInTheirRange) {
    struct Case {
        const char* text;
        long long least, most;
        std::optional<long long> value;
    } cases[] = {
        {"24", 1, 240, 24},          {"010", 1, 86400, 10},  // a leading zero is no octal
        {"08", 1, 240, 8},           {"0x18", 1, 240, {}},    {"1e3", 1, 1024, {}},
        {"+5", 1, 256, {}},          {" 5", 1, 256, {}},      {"5 ", 1, 256, {}},
        {"", 1, 256, {}},            {"-5", 1, 256, {}},      {"0", 1, 256, {}},
        {"256", 1, 256, 256},        {"257", 1, 256, {}},     {"4294967306", 1, 16384, {}},
        {"99999999999999999999999", 1, 1000000, {}},          {"-1", -32768, 32767, -1},
        {"-32768", -32768, 32767, -32768},                    {"-32769", -32768, 32767, {}},
        {"--1", -32768, 32767, {}},  {"-", -32768, 32767, {}}, {"12x", 1, 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeNumberOf(c.text, c.least, c.most), c.value) << '"' << c.text << '"';
}

TEST(OptionValues, DegreesAreDecimalWithAnOptionalFraction) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"60", 60}, {"060", 60}, {"0", 0}, {"180", 180}, {"22.5", 22.5}, {"180.5", {}}, {"1e2", {}},
                 {"0x10", {}}, {"nan", {}}, {"inf", {}}, {"-0.5", {}}, {".5", {}}, {"5.", {}}, {"", {}}, {" 5", {}}};
    for (const Case& c : cases) EXPECT_EQ(degreesOf(c.text), c.value) << '"' << c.text << '"';
}

TEST(OptionValues, SizesAreTwoWholeNumbers) {
    struct Case {
        const char* text;
        int width, height;  // 0: refused
    } cases[] = {{"640x480", 640, 480}, {"10X8", 10, 8}, {"016x09", 16, 9}, {"16384x1", 16384, 1},
                 {"4294967306x4294967306", 0, 0}, {"12x 8", 0, 0}, {"12 x8", 0, 0}, {"12x8x", 0, 0},
                 {"0x10", 0, 0}, {"0x10x0x10", 0, 0}, {"12", 0, 0}, {"x8", 0, 0}, {"-12x8", 0, 0}, {"12x+8", 0, 0}};
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(parseSize(c.text, width, height), c.width != 0) << c.text;
        if (c.width != 0) {
            EXPECT_EQ(std::pair(width, height), std::pair(c.width, c.height)) << c.text;
        }
    }
}

// The caption without the program's name, the time so far and an estimate of the rest.
TEST(ProgressLine, ShowsWhatIsDoneTheTimeSpentAndTheTimeLeft) {
    using std::chrono::seconds;
    struct Case {
        const char* caption;
        double done;
        seconds elapsed;
        const char* line;
    } cases[] = {
        {"Rendering walk: 16 of 48 frames - Marlquin", 16.0 / 48, seconds(12),
         "[##########....................]  33% Rendering walk: 16 of 48 frames, 0:12 elapsed, about 0:24 left"},
        {"Reading figure.obj - Marlquin", 0.5, seconds(3725),
         "[###############...............]  50% Reading figure.obj, 1:02:05 elapsed, about 1:02:05 left"},
        {"Reading figure.obj - Marlquin", 0.5, seconds(0), "[###############...............]  50% Reading figure.obj, 0:00 elapsed"},
        {"Writing figure.inc - Marlquin", 1.0, seconds(7), "[##############################] 100% Writing figure.inc, 0:07 elapsed"},
        {"Marlquin", -1, seconds(65), "1:05 elapsed"},
        {"Slurm job 42: 0 of 8 frames - Marlquin", 0, seconds(9),
         "[..............................]   0% Slurm job 42: 0 of 8 frames, 0:09 elapsed"},
    };
    for (const Case& c : cases) EXPECT_EQ(progressLine(c.caption, c.done, c.elapsed), c.line) << c.caption;
}

// Scattered names as a list, never as a range; a long list shortened in its middle.
TEST(ListOfNames, WordsScatteredNamesAsAList) {
    auto frames = [](std::initializer_list<int> numbers) {
        std::vector<std::string> names;
        for (int n : numbers) names.push_back("run_" + std::to_string(n) + ".png");
        return names;
    };
    EXPECT_EQ(listOfNames({}), "");
    EXPECT_EQ(listOfNames(frames({30})), "run_30.png");
    EXPECT_EQ(listOfNames(frames({5, 31})), "run_5.png and run_31.png");
    EXPECT_EQ(listOfNames(frames({5, 12, 31})), "run_5.png, run_12.png and run_31.png");
    EXPECT_EQ(listOfNames(frames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
              "run_1.png, run_2.png, run_3.png, run_4.png, run_5.png, run_6.png, run_7.png, run_8.png, run_9.png and "
              "run_10.png");
    EXPECT_EQ(listOfNames(frames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})),
              "run_1.png, run_2.png, run_3.png, run_4.png, run_5.png, 2 more, run_8.png, run_9.png, run_10.png and "
              "run_11.png");
}

}  // namespace
}  // namespace marlquin::cli
