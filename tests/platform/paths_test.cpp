// Paths in Windows and POSIX form: folder and name split, drives, an existing folder as its own
// folder part, and the text forms that look at no disk.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace marlquin::platform {
namespace {

// Compares the path functions with tables of expected text. Each SplitCase row takes the folder
// part, the whole name and the name cut at its first dot from one path; the Windows suite passes
// kWindowsPaths, the POSIX suite passes no form and expects POSIX results. The single tests cover
// what a row cannot show: which texts count as folders, and how the answer differs between the
// functions that ask the disk and those that read only the text.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* cutName;
};

class WindowsPathsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WindowsPathsTest, SplitsFolderAndName) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(FolderPart(c.path, kWindowsPaths), c.folder);
    EXPECT_EQ(FileNamePart(c.path, false, kWindowsPaths), c.name);
    EXPECT_EQ(FileNamePart(c.path, true, kWindowsPaths), c.cutName);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsPathsTest,
                         ::testing::Values(SplitCase{"C:\\Figure.obj", "C:", "Figure.obj", "Figure"},
                                           SplitCase{"C:\\Poser\\Figure.low.obj", "C:\\Poser", "Figure.low.obj", "Figure"},
                                           SplitCase{"Figure.obj", "", "Figure.obj", "Figure"},
                                           SplitCase{"C:\\Poser\\Figure", "C:\\Poser", "Figure", "Figure"},
                                           SplitCase{"C:\\Poser\\.hidden", "C:\\Poser", ".hidden", ""},
                                           SplitCase{"C:Figure.obj", "", "Figure.obj", "Figure"},
                                           SplitCase{"C:", "C:", "", ""},
                                           SplitCase{"C:\\", "C:\\", "", ""},
                                           SplitCase{".", ".", "", ""},
                                           SplitCase{"..", "..", "", ""},
                                           SplitCase{"a/b.obj", "", "a/b.obj", "a/b"},
                                           // Only a colon as the second character makes a drive.
                                           SplitCase{"Figure:2.obj", "", "Figure:2.obj", "Figure:2"},
                                           SplitCase{":C.obj", "", ":C.obj", ":C"},
                                           SplitCase{"AB:x.obj", "", "AB:x.obj", "AB:x"},
                                           SplitCase{"C:a:b.obj", "", "a:b.obj", "a:b"},
                                           SplitCase{"C:\\Poser\\x:y.obj", "C:\\Poser", "x:y.obj", "x:y"}));

TEST(WindowsPaths, DrivesAreFoldersWithoutTheFileSystem) {
    EXPECT_TRUE(IsFolderPath("C:", kWindowsPaths));
    EXPECT_TRUE(IsFolderPath("C:\\", kWindowsPaths));
    EXPECT_FALSE(IsFolderPath("C:\\no\\such\\folder", kWindowsPaths));
    // The colon must stand second, right after the drive letter: in CD: it is third and in :C
    // first, so neither is a drive.
    for (const char* notADrive : {":C", "CD:", "C\\:", ":\\C"}) EXPECT_FALSE(IsFolderPath(notADrive, kWindowsPaths)) << notADrive;
}

class PosixPathsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PosixPathsTest, SplitsFolderAndName) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FileNamePart(c.path, true), c.cutName);
}

// /figure.obj gives an empty folder part, so the root is not told there, while / alone is a folder
// and comes back whole. Colon and backslash are plain characters in this form, which makes
// C:\Poser\Figure.obj a single name.
INSTANTIATE_TEST_SUITE_P(Cases, PosixPathsTest,
                         ::testing::Values(SplitCase{"/models/figure.obj", "/models", "figure.obj", "figure"},
                                           SplitCase{"/models/Figure.low.obj", "/models", "Figure.low.obj", "Figure"},
                                           SplitCase{"figure.obj", "", "figure.obj", "figure"},
                                           SplitCase{"/figure.obj", "", "figure.obj", "figure"},
                                           SplitCase{"C:Figure.obj", "", "C:Figure.obj", "C:Figure"},
                                           SplitCase{"C:\\Poser\\Figure.obj", "", "C:\\Poser\\Figure.obj", "C:\\Poser\\Figure"},
                                           SplitCase{"/", "/", "", ""},
                                           SplitCase{".", ".", "", ""}));

TEST(PosixPaths, ExistingFolderIsItsOwnFolderPart) {
    // The answers below depend on a folder really standing at this path, and the system's
    // temporary folder is one that exists wherever the test runs.
    auto folder = std::filesystem::temp_directory_path().string();
    EXPECT_TRUE(IsFolderPath(folder));
    EXPECT_EQ(FolderPart(folder), folder);
    EXPECT_EQ(FileNamePart(folder, true), "");
    EXPECT_FALSE(IsFolderPath(folder + "/no-such-entry"));
}

// The names of files to be written are text: a folder that happens to stand under one of them
// does not make it a folder.
TEST(PosixPaths, TheTextFormsLookAtNoDisk) {
    auto folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(folderPartOfText(folder + "/figure"), folder);
    // The test above got an empty name for this same path, because there the disk was asked; here
    // its last component is the name.
    EXPECT_EQ(fileNamePartOfText(folder), std::filesystem::path(folder).filename().string());
    EXPECT_EQ(folderPartOfText("/models/figure"), "/models");
    EXPECT_EQ(fileNamePartOfText("/models/Figure.low.obj", true), "Figure");
    // A slash at the end leaves the name empty and makes dir.obj the folder, whatever the dot
    // suggests.
    EXPECT_EQ(fileNamePartOfText("dir.obj/"), "");
    EXPECT_EQ(folderPartOfText("dir.obj/"), "dir.obj");
    EXPECT_EQ(fileNamePartOfText("C:Figure.obj", false, kWindowsPaths), "Figure.obj");
}

}  // namespace
}  // namespace marlquin::platform
