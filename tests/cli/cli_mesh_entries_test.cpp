// The command line's options for what the window's Tools menu does to a mesh: each verb that
// reads a file applies them before it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_process.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::runCli;
using testing::TempFolder;

std::size_t countOf(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A fold of two triangles, the first with a corner whose normal reference is missing, the second
// without normals.
constexpr const char* kFold = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2// 3//1\nf 1 4 2\n";

TEST(CliNormalRepair, ConvertAndExportWriteTheNormalsTheyGive) {
    TempFolder folder;
    folder.write("fold.obj", kFold);
    const struct {
        const char* arguments;
        const char* include;
        std::size_t smooth;  // triangles written with normals
    } cases[] = {
        {"convert -t 1 -q -y fold.obj", "fold.inc", 0},
        {"convert -t 1 -q -y --fix-normals fold.obj", "fold.inc", 1},  // the first lacks one still
        {"convert -t 1 -q -y --fix-normal-references fold.obj", "fold.inc", 2},
        {"convert -t 1 -q -y fold.obj --fix-normal-references --fix-normals", "fold.inc", 2},
        {"export -t 1 -q -y --from fold.obj --fix-normal-references copy.obj", "copy.inc", 2},
        {"convert -t 0 -q -y --fix-normals=100 --fix-normal-references fold.obj", "fold.inc", 2},
    };
    for (const auto& c : cases) {
        const auto result = runCli(folder, c.arguments);
        ASSERT_EQ(result.status, 0) << c.arguments << "\n" << result.err;
        EXPECT_EQ(countOf(folder.read(c.include), "smooth_triangle{"), c.smooth) << c.arguments;
    }
    for (const char* arguments : {"convert --fix-normals 181 fold.obj", "convert --fix-normals=-1 fold.obj",
                                  "obese --fix-normals fold.obj"})
        EXPECT_EQ(runCli(folder, arguments).status, 2) << arguments;
}

}  // namespace
}  // namespace marlquin
