// What the command line says about the files it reads, level by level: every warning at its file
// and line, so that the messages of files converted at once can be told apart, and a line per file
// on what the reader dropped or changed.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::MatchesRegex;
using marlquin::testing::TempFolder;

constexpr const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

class CliMessages : public ::testing::Test {
protected:
    // Standard error of the program run in the test folder, standard input from /dev/null.
    std::string errorsOf(const std::string& arguments) {
        const std::string command = "cd '" + folder.path() + "' && '" MARLQUIN_CLI "' " + arguments +
                                    " </dev/null >/dev/null 2>stderr.txt";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << folder.read("stderr.txt");
        return folder.read("stderr.txt");
    }
    TempFolder folder;
};

TEST_F(CliMessages, WarningsNameTheirFileAndLineAndEachFileSumsUpItsChanges) {
    folder.write("a.obj", std::string(kSquare) + "s off\nf 1 2 3 4\ncurv 1 2\ns 1\n");
    folder.write("b.obj", std::string(kSquare) + "v 1,5 2 3\nf 1 2 3\n");
    const std::string expected =
        "./a.obj: read with changes: skipped statements s x2, curv x1\n"
        "warning: ./b.obj:5: The vertex statement 'v 1,5 2 3' holds text that is not a number, which is skipped: it is "
        "read as 1 5 2.\n"
        "./b.obj: read with changes: 1 vertex, normal or texture line read other than written\n";
    EXPECT_EQ(errorsOf("info a.obj b.obj"), expected);
    EXPECT_EQ(errorsOf("convert -y -j 2 a.obj b.obj"), expected);
    EXPECT_EQ(errorsOf("convert -y -q a.obj b.obj"), "");
}

// -q shows errors only; the default adds the warnings that change the result and each file's
// summary; -v adds the warnings of no consequence (o and s statements, corners without a normal)
// and timings. No warning asks to send the file anywhere.
TEST_F(CliMessages, EachLevelShowsItsLines) {
    const std::string standardStatements = "./std.obj:5: UNSUPPORTED statement encountered:'o body' This will be "
                                           "discarded because Marlquin doesn't know about it yet.";
    const std::string missingNormal = "./std.obj:9: Normal missing for face # 1";
    const std::string summaryOfStandard = "./std.obj: read with changes: skipped statements o x1, s x2";
    const std::string unknown = "./unknown.obj:5: UNSUPPORTED statement encountered:'curv 1 2' This will be discarded "
                                "because Marlquin doesn't know about it yet.";
    const std::string numbers = "./unknown.obj:6: The vertex statement 'v 1,5 2 3' holds text that is not a number, "
                                "which is skipped: it is read as 1 5 2.";
    const std::string summaryOfUnknown =
        "./unknown.obj: read with changes: skipped statements curv x1; 1 vertex, normal or texture line read other "
        "than written";
    const std::string texture = "./textured.mtl:2: The map_Kd image \"gone.png\" of the material \"skin\" in "
                                "textured.mtl was not found; the material keeps its Kd colour.";
    folder.write("std.obj", std::string(kSquare) + "o body\nvt 0 0\nvn 0 0 1\ns 1\nf 1/1/1 2/1/1 3/1/\ns off\n");
    folder.write("unknown.obj", std::string(kSquare) + "curv 1 2\nv 1,5 2 3\nf 1 2 3\n");
    folder.write("textured.obj", std::string("mtllib textured.mtl\n") + kSquare + "vt 0 0\nusemtl skin\nf 1/1 2/1 3/1\n");
    folder.write("textured.mtl", "newmtl skin\nmap_Kd gone.png\n");
    struct Level {
        const char* option;
        std::string shown;  // a pattern of standard error
    };
    auto exactly = [](const std::string& text) {
        std::string pattern;
        for (char c : text) pattern.append(std::string(".[]()*+?{}|^$\\").find(c) == std::string::npos ? "" : "\\") += c;
        return pattern;
    };
    const std::string time = " in [0-9]+\\.[0-9]{3} s\n";
    const Level levels[] = {
        {"-q", ""},
        {"", exactly(summaryOfStandard + "\nwarning: " + unknown + "\nwarning: " + numbers + "\n" + summaryOfUnknown +
                     "\nwarning: textured.obj: " + texture + "\n")},
        {"-v", exactly("warning: " + standardStatements + "\nwarning: " + missingNormal + "\n" + summaryOfStandard +
                       "\n") + "std\\.obj: Converting \\.OBJ to POV mesh" + time +
                   exactly("warning: " + unknown + "\nwarning: " + numbers + "\n" + summaryOfUnknown + "\n") +
                   "unknown\\.obj: Converting \\.OBJ to POV mesh" + time +
                   exactly("warning: textured.obj: " + texture + "\n") + "textured\\.obj: Converting \\.OBJ to POV mesh" +
                   time},
    };
    for (const Level& level : levels) {
        const std::string shown = errorsOf(std::string("convert -y ") + level.option + " std.obj unknown.obj textured.obj");
        EXPECT_THAT(shown, MatchesRegex(level.shown)) << "level " << level.option;
        EXPECT_EQ(shown.find("e-mail"), std::string::npos);
    }
}

}  // namespace
