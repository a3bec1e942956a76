// What the command line says about the files it reads: every warning at its file and line, so
// that the messages of files converted at once can be told apart, and a line per file on what the
// reader dropped or changed.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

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
    folder.write("a.obj", std::string(kSquare) + "s off\nf 1 2 3 4\ns 1\n");
    folder.write("b.obj", std::string(kSquare) + "v 1,5 2 3\nf 1 2 3\n");
    const std::string expected =
        "warning: ./a.obj:5: UNSUPPORTED statement encountered:'s off' This will be discarded because Marlquin doesn't "
        "know about it yet - please e-mail this OBJ file to marlquin@users.invalid so that I can investigate and "
        "hopefully include support in the next version.\n"
        "./a.obj: read with changes: skipped statements s x2\n"
        "warning: ./b.obj:5: The vertex statement 'v 1,5 2 3' holds text that is not a number, which is skipped: it is "
        "read as 1 5 2.\n"
        "./b.obj: read with changes: 1 vertex, normal or texture line read other than written\n";
    EXPECT_EQ(errorsOf("info a.obj b.obj"), expected);
    EXPECT_EQ(errorsOf("convert -y -j 2 a.obj b.obj"), expected);
    EXPECT_EQ(errorsOf("convert -y -q a.obj b.obj"), "");
}

}  // namespace
