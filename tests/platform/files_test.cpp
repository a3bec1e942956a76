// Local output files: new content only once closed, pieces in order, a dropped or failed file
// leaving the earlier one and no trace, devices refused, and the kinds of a path.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace marlquin::platform {
namespace {

using testing::TempFolder;

// An ASSERT needs a function that returns void, so a failure is only recorded here and the pointer
// is returned either way.
std::unique_ptr<OutputTarget> created(const std::string& path) {
    std::error_code error;
    auto target = localFileSystem().create(path, error);
    EXPECT_FALSE(error) << error.message();
    return target;
}

// Counts the top level only: a folder counts as one entry whatever it holds. The empty braces
// become the end iterator.
std::size_t entriesIn(const TempFolder& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.path()), {}));
}

TEST(LocalFiles, NewContentAppearsOnlyWhenClosed) {
    TempFolder folder;
    std::string path = folder.write("figure.inc", "earlier");
    auto target = created(path);
    // An error_code is true when it holds an error, so ASSERT_FALSE means that the write
    // succeeded.
    ASSERT_FALSE(target->write("new", 3));
    EXPECT_EQ(folder.read("figure.inc"), "earlier");
    ASSERT_FALSE(target->close());
    EXPECT_EQ(folder.read("figure.inc"), "new");
    EXPECT_EQ(entriesIn(folder), 1u) << "no file of the writing is left behind";
}

// More pieces than one call of the system takes, empty ones among them, keep their order.
TEST(LocalFiles, PiecesWrittenTogetherKeepTheirOrder) {
    TempFolder folder;
    auto target = created(folder.path() + "/figure.inc");
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
        expected += texts.back();
    }
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    ASSERT_FALSE(target->write(pieces));
    ASSERT_FALSE(target->close());
    EXPECT_EQ(folder.read("figure.inc"), expected);
}

TEST(LocalFiles, DroppedFileLeavesTheEarlierOneAndNoTrace) {
    TempFolder folder;
    std::string path = folder.write("figure.inc", "earlier");
    {
        // The scope ends without close, so destroying the target has to remove the file being
        // written.
        auto target = created(path);
        ASSERT_FALSE(target->write("half", 4));
    }
    EXPECT_EQ(folder.read("figure.inc"), "earlier");
    EXPECT_EQ(entriesIn(folder), 1u);
    {
        // The same with nothing written and no earlier file: the name must stay free.
        auto target = created(folder.file("fresh.inc"));
    }
    EXPECT_FALSE(folder.exists("fresh.inc"));
}

// A rename that fails at the close (the name became a folder meanwhile) reports why and removes
// the file that was being written.
TEST(LocalFiles, FailedRenameRemovesThePartialFile) {
    TempFolder folder;
    const std::string path = folder.file("figure.inc");
    auto target = created(path);
    ASSERT_FALSE(target->write("complete", 8));
    // The folder is given an entry of its own, so it is not even an empty folder when the rename
    // meets it.
    std::filesystem::create_directories(folder.file("figure.inc/taken"));
    EXPECT_EQ(target->close(), std::errc::is_a_directory);
    EXPECT_EQ(entriesIn(folder), 1u) << "only the folder is left";
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(LocalFiles, DevicesAreRefused) {
    std::error_code error;
    EXPECT_EQ(localFileSystem().create("/dev/null", error), nullptr);
    EXPECT_EQ(error, notARegularFile());
}

TEST(LocalFiles, FolderOrMissingFolderCannotBeCreated) {
    TempFolder folder;
    std::error_code error;
    EXPECT_EQ(localFileSystem().create(folder.path(), error), nullptr);
    EXPECT_EQ(error, std::errc::is_a_directory);
    // The folders above the name are not made on the way; the call fails instead.
    EXPECT_EQ(localFileSystem().create(folder.file("no/such/figure.inc"), error), nullptr);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(PathKinds, FileFolderMissingDevice) {
    TempFolder folder;
    EXPECT_EQ(pathKind(folder.write("a.obj", "")), PathKind::File);
    EXPECT_EQ(pathKind(folder.path()), PathKind::Folder);
    EXPECT_EQ(pathKind(folder.file("missing")), PathKind::Missing);
    EXPECT_EQ(pathKind(""), PathKind::Missing);
    EXPECT_EQ(pathKind("/dev/null"), PathKind::Device);
}

}  // namespace
}  // namespace marlquin::platform
