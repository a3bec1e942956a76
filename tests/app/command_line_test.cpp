// The window program's arguments: what it is asked to do, before and after Qt takes its own.
#include <gtest/gtest.h>

#include <ostream>

#include "app/command_line.h"

using marlquin::CommandLine;
using marlquin::parseCommandLine;

namespace {

struct Case {
    std::vector<std::string> arguments;
    CommandLine::Ask ask;
    std::string file;
    std::string problem;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << "marlquin";
    for (const std::string& argument : c.arguments) *out << ' ' << argument;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, AsksWhatTheArgumentsSay) {
    const Case& c = GetParam();
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.ask, c.ask);
    EXPECT_EQ(line.file, c.file);
    EXPECT_EQ(line.problem, c.problem);
}

using Ask = CommandLine::Ask;
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(Case{{}, Ask::Window, "", ""}, Case{{"models/a.obj"}, Ask::Window, "models/a.obj", ""},
                      // Answered before QApplication has taken out its own options and their values.
                      Case{{"-platform", "offscreen", "--version"}, Ask::Version, "", ""},
                      Case{{"a.obj", "-h"}, Ask::Help, "", ""}, Case{{"--version", "--help"}, Ask::Help, "", ""},
                      // After "--" a name that begins with a dash is a file.
                      Case{{"--", "-odd.obj"}, Ask::Window, "-odd.obj", ""},
                      Case{{"--", "--version"}, Ask::Window, "--version", ""},
                      Case{{"--", "--help"}, Ask::Window, "--help", ""}, Case{{"--", "-h"}, Ask::Window, "-h", ""},
                      Case{{"-platform", "offscreen", "--", "-h"}, Ask::BadUsage, "", "unknown option -platform"},
                      Case{{"--", "--"}, Ask::Window, "--", ""},
                      Case{{"-"}, Ask::Window, "-", ""},
                      Case{{"--verbose", "a.obj"}, Ask::BadUsage, "", "unknown option --verbose"},
                      // One file is taken: the others are named, also after "--".
                      Case{{"a.obj", "b.obj"}, Ask::BadUsage, "", "one file at most, not a.obj and b.obj"},
                      Case{{"a.obj", "--", "-b.obj"}, Ask::BadUsage, "", "one file at most, not a.obj and -b.obj"},
                      Case{{"--", "-a.obj", "b.obj"}, Ask::BadUsage, "", "one file at most, not -a.obj and b.obj"},
                      Case{{"a.obj", "b.obj", "c.obj"}, Ask::BadUsage, "", "one file at most, not a.obj and b.obj"}));

TEST(VersionLine, NamesTheProgramAndTheProjectVersion) {
    EXPECT_EQ(marlquin::versionLine(), "marlquin " MARLQUIN_VERSION);
}

}  // namespace
