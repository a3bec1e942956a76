// What may stand at an output name, what a replaced file keeps, and files that take their places
// together.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace marlquin::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::error_code writeWhole(const std::string& path, const std::string& content) {
    std::error_code error;
    auto target = localFileSystem().create(path, error);
    if (!target) return error;
    if ((error = target->write(content.data(), content.size()))) return error;
    return target->close();
}

std::size_t entriesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(OutputNames, OnlyAFileOrALinkMayStandThere) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("pipe.inc").c_str(), 0600), 0);
    fs::create_directory(folder.file("folder.pov"));
    EXPECT_EQ(writeWhole(folder.file("pipe.inc"), "x"), notARegularFile()) << "a pipe would stall the writer";
    EXPECT_EQ(writeWhole(folder.file("folder.pov"), "x"), std::errc::is_a_directory);
    EXPECT_EQ(entriesIn(folder.path()), 2u) << "nothing was written beside them";

    // A link is replaced by the file, and what it pointed to is left alone.
    std::string elsewhere = folder.write("elsewhere.png", "precious");
    fs::create_symlink(elsewhere, folder.file("link.png"));
    EXPECT_FALSE(writeWhole(folder.file("link.png"), "new"));
    EXPECT_FALSE(fs::is_symlink(folder.file("link.png")));
    EXPECT_EQ(folder.read("link.png"), "new");
    EXPECT_EQ(folder.read("elsewhere.png"), "precious");
}

// A file another program writes waits beside its name, with the replaced file's permissions, and
// takes its place only at its close; dropped before, it leaves nothing behind.
TEST(OutputNames, AFileAnotherProgramWritesTakesItsPlaceAtItsClose) {
    TempFolder folder;
    const std::string video = folder.write("clip.mp4", "the earlier video");
    fs::permissions(video, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string writtenAt;
    std::error_code error;
    {
        const std::unique_ptr<OutputTarget> dropped = createForAnotherProgram(video, writtenAt, error);
        ASSERT_TRUE(dropped) << error.message();
        EXPECT_EQ(fs::file_size(writtenAt), 0u);
        EXPECT_EQ(fs::path(writtenAt).parent_path(), fs::path(video).parent_path());
        std::ofstream(writtenAt) << "half a video";
    }
    EXPECT_FALSE(fs::exists(writtenAt));
    EXPECT_EQ(folder.read("clip.mp4"), "the earlier video");

    const std::unique_ptr<OutputTarget> written = createForAnotherProgram(video, writtenAt, error);
    ASSERT_TRUE(written) << error.message();
    EXPECT_EQ(fs::status(writtenAt).permissions(), fs::status(video).permissions());
    std::ofstream(writtenAt) << "the new video";
    EXPECT_EQ(folder.read("clip.mp4"), "the earlier video");
    EXPECT_FALSE(written->checkName());
    EXPECT_FALSE(written->close());
    EXPECT_EQ(folder.read("clip.mp4"), "the new video");
    EXPECT_EQ(entriesIn(folder.path()), 1u);

    ASSERT_EQ(::mkfifo(folder.file("pipe.mp4").c_str(), 0600), 0);
    EXPECT_FALSE(createForAnotherProgram(folder.file("pipe.mp4"), writtenAt, error));
    EXPECT_EQ(error, notARegularFile());
}

// A link to a device or a folder stands for it: replacing it would destroy a link the user (or the
// system: /dev/stdout) relies on, so it is refused and left as it is. One that leads nowhere
// is replaced.
TEST(OutputNames, ALinkToAnythingButARegularFileIsRefused) {
    TempFolder folder;
    fs::create_directory(folder.file("folder"));
    const std::pair<const char*, std::error_code> cases[] = {
        {"/dev/null", notARegularFile()},
        {"folder", std::make_error_code(std::errc::is_a_directory)},
    };
    for (const auto& [target, error] : cases) {
        SCOPED_TRACE(target);
        fs::create_symlink(target, folder.file("link.png"));
        EXPECT_EQ(checkOutputName(folder.file("link.png")), error);
        EXPECT_EQ(writeWhole(folder.file("link.png"), "new"), error);
        EXPECT_EQ(fs::read_symlink(folder.file("link.png")), target);
        fs::remove(folder.file("link.png"));
    }
    fs::create_symlink(folder.file("gone.png"), folder.file("link.png"));
    EXPECT_FALSE(writeWhole(folder.file("link.png"), "new"));
    EXPECT_FALSE(fs::is_symlink(folder.file("link.png")));
    EXPECT_FALSE(folder.exists("gone.png"));
}

TEST(OutputFolders, AreCheckedBeforeLongWork) {
    TempFolder folder;
    folder.write("file", "");
    const std::pair<std::string, std::error_code> cases[] = {
        {folder.file("picture.png"), {}},
        {"picture.png", {}},  // the current folder
        {folder.file("missing/picture.png"), std::make_error_code(std::errc::no_such_file_or_directory)},
        {folder.file("missing/"), std::make_error_code(std::errc::no_such_file_or_directory)},
        {folder.file("file/picture.png"), std::make_error_code(std::errc::not_a_directory)},
    };
    for (const auto& [path, error] : cases) EXPECT_EQ(checkOutputFolder(path), error) << path;
    if (::geteuid() == 0) return;  // root may write into any folder
    fs::create_directory(folder.file("read-only"));
    fs::permissions(folder.file("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(checkOutputFolder(folder.file("read-only/picture.png")), std::errc::permission_denied);
}

TEST(OutputNames, AReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                           fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec}) {
        std::string path = folder.write("figure.inc", "earlier");
        fs::permissions(path, mode);
        ASSERT_FALSE(writeWhole(path, "new"));
        EXPECT_EQ(fs::status(path).permissions(), mode);
        EXPECT_EQ(folder.read("figure.inc"), "new");
        fs::remove(path);
    }
}

TEST(FileUnits, TakeTheirPlacesOnlyTogether) {
    TempFolder folder;
    const std::string include = folder.write("figure.inc", "old include");
    const std::string scene = folder.write("figure.pov", "old scene");
    auto finished = [&](const std::string& path, const std::string& content) {
        std::error_code error;
        auto target = localFileSystem().create(path, error);
        EXPECT_FALSE(target->write(content.data(), content.size()));
        EXPECT_FALSE(target->finish());
        return target;
    };
    {
        FileUnit dropped;
        dropped.keep(finished(include, "new include"));
        dropped.keep(finished(scene, "new scene"));
    }
    EXPECT_EQ(folder.read("figure.inc"), "old include");
    EXPECT_EQ(folder.read("figure.pov"), "old scene");
    EXPECT_EQ(entriesIn(folder.path()), 2u) << "the files kept aside are gone";

    FileUnit unit;
    unit.keep(finished(include, "new include"));
    unit.keep(finished(scene, "new scene"));
    EXPECT_EQ(folder.read("figure.inc"), "old include");
    ASSERT_FALSE(unit.commit());
    EXPECT_EQ(folder.read("figure.inc"), "new include");
    EXPECT_EQ(folder.read("figure.pov"), "new scene");
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}

// With a removal the old files go on its thread, and once it has finished none is left.
TEST(FileUnits, OldFilesGoWithTheRemoval) {
    TempFolder folder;
    const std::string include = folder.write("figure.inc", "old include");
    const std::string scene = folder.write("figure.pov", "old scene");
    OldFileRemoval removal;
    for (int run = 0; run < 2; ++run) {  // a removal serves the commits after its finish too
        FileUnit unit;
        unit.removeOldWith(&removal);
        for (const std::string& path : {include, scene}) {
            std::error_code error;
            auto target = localFileSystem().create(path, error);
            const std::string content = "new " + std::to_string(run);
            ASSERT_FALSE(target->write(content.data(), content.size()));
            ASSERT_FALSE(target->finish());
            unit.keep(std::move(target));
        }
        ASSERT_FALSE(unit.commit());
        EXPECT_EQ(folder.read("figure.inc"), "new " + std::to_string(run));
        EXPECT_TRUE(removal.finish().empty());
        EXPECT_EQ(entriesIn(folder.path()), 2u) << "the old files are removed";
    }
}

// An old file that cannot be removed is told, with the name it stood under; the others go.
TEST(OldFileRemovals, TellTheFilesThatCouldNotBeRemoved) {
    TempFolder folder;
    const std::string removable = folder.write(".marlquin-1-0.old", "old include");
    const std::string stuck = folder.path() + "/.marlquin-1-1.old";
    fs::create_directory(stuck);  // unlink refuses a folder
    OldFileRemoval removal;
    removal.remove(removable, folder.path() + "/figure.inc");
    removal.remove(stuck, folder.path() + "/figure.pov");
    const std::vector<OldFileRemoval::Failure> failures = removal.finish();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].aside, stuck);
    EXPECT_EQ(failures[0].name, folder.path() + "/figure.pov");
    EXPECT_EQ(failures[0].error, std::errc::is_a_directory);
    EXPECT_FALSE(fs::exists(removable));
    EXPECT_TRUE(removal.finish().empty()) << "told once";
}

// A large file, which the system is asked to write back while it is written, holds every byte.
TEST(LocalFiles, ALargeFileHoldsWhatWasWritten) {
    TempFolder folder;
    const std::string path = folder.write("figure.inc", "old");
    std::string piece(std::size_t{1} << 20, ' ');
    std::string expected;
    std::error_code error;
    auto target = localFileSystem().create(path, error);
    for (int i = 0; i < 24; ++i) {
        std::fill(piece.begin(), piece.end(), static_cast<char>('a' + i));
        ASSERT_FALSE(target->write(piece.data(), piece.size()));
        expected += piece;
    }
    ASSERT_FALSE(target->close());
    EXPECT_TRUE(folder.read("figure.inc") == expected);
}

// Files that would be written with what they hold already are left alone, times and all, so that
// nothing made from them looks out of date; a link to a file of the same content is replaced.
TEST(FileUnits, LeaveFilesOfTheSameContentUntouched) {
    TempFolder folder;
    const std::string same = folder.write("same.inc", "mesh");
    const std::string longer = folder.write("longer.inc", "mesh");
    const std::string changed = folder.write("changed.inc", "mesh");
    const std::string target = folder.write("target.inc", "mesh");
    fs::create_symlink(target, folder.file("link.inc"));
    const auto before = fs::last_write_time(same);
    FileUnit unit;
    for (const auto& [name, content] : {std::pair{"same.inc", "mesh"}, {"longer.inc", "mesh2"}, {"changed.inc", "mash"},
                                         {"link.inc", "mesh"}, {"new.inc", "mesh"}}) {
        std::error_code error;
        auto written = localFileSystem().create(folder.file(name), error);
        ASSERT_TRUE(written) << error.message();
        EXPECT_FALSE(written->write(content, 4 + (std::string_view(content) == "mesh2")));
        EXPECT_FALSE(written->finish());
        unit.keep(std::move(written));
    }
    unit.dropUnchanged();
    EXPECT_EQ(unit.names(), (std::vector<std::string>{longer, changed, folder.file("link.inc"), folder.file("new.inc")}));
    ASSERT_FALSE(unit.commit());
    EXPECT_EQ(fs::last_write_time(same), before);
    EXPECT_EQ(folder.read("longer.inc"), "mesh2");
    EXPECT_EQ(folder.read("changed.inc"), "mash");
    EXPECT_FALSE(fs::is_symlink(folder.file("link.inc")));
    EXPECT_EQ(entriesIn(folder.path()), 6u) << "nothing is left beside them";
}

// A name taken by a folder after its file was kept aside stops the whole unit before any rename.
TEST(FileUnits, ANameTakenMeanwhileLeavesEveryFileAsItWas) {
    TempFolder folder;
    const std::string include = folder.write("figure.inc", "old include");
    const std::string scene = folder.path() + "/figure.pov";
    FileUnit unit;
    for (const std::string& path : {include, scene}) {
        std::error_code error;
        auto target = localFileSystem().create(path, error);
        ASSERT_TRUE(target) << error.message();
        EXPECT_FALSE(target->write("new", 3));
        EXPECT_FALSE(target->finish());
        unit.keep(std::move(target));
    }
    std::filesystem::create_directory(scene);
    EXPECT_EQ(unit.commit(), std::errc::is_a_directory);
    EXPECT_EQ(folder.read("figure.inc"), "old include");
}

std::unique_ptr<OutputTarget> finishedFile(const std::string& path, const std::string& content) {
    std::error_code error;
    auto target = localFileSystem().create(path, error);
    EXPECT_TRUE(target) << error.message();
    EXPECT_FALSE(target->write(content.data(), content.size()));
    EXPECT_FALSE(target->finish());
    return target;
}

// Whatever keeps the scene from taking its name, the include keeps its old content (or stays
// away, when there was none) and nothing is left beside them.
struct UnitFault {
    const char* name;
    bool includeExisted;
    // Done between the files being kept and the commit; false when it cannot be done here.
    bool (*fault)(const TempFolder& folder);
    std::errc error;
};

// An immutable scene can be neither replaced nor kept aside (chattr needs root and a file system
// that has the flag).
bool makeSceneImmutable(const TempFolder& folder) {
    return std::system(("chattr +i '" + folder.file("figure.pov") + "' 2>/dev/null").c_str()) == 0;
}

// The scene's file beside disappears: its rename fails after the include's has been done.
bool removeTheScenesSideFile(const TempFolder& folder) {
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().extension() == ".part" && fs::file_size(entry.path()) == std::string("new scene").size())
            return fs::remove(entry.path());
    return false;
}

class UnitFaults : public ::testing::TestWithParam<UnitFault> {
protected:
    void TearDown() override { std::system(("chattr -i '" + folder.file("figure.pov") + "' 2>/dev/null").c_str()); }
    TempFolder folder;
};

TEST_P(UnitFaults, LeaveBothNamesAsTheyWere) {
    const UnitFault& c = GetParam();
    const std::string include = c.includeExisted ? folder.write("figure.inc", "old include") : folder.file("figure.inc");
    const std::string scene = folder.write("figure.pov", "old scene");
    {
        FileUnit unit;
        unit.keep(finishedFile(include, "new include"));
        unit.keep(finishedFile(scene, "new scene"));
        if (!c.fault(folder)) GTEST_SKIP() << "the fault cannot be made here";
        EXPECT_EQ(unit.commit(), c.error);
    }
    if (c.includeExisted)
        EXPECT_EQ(folder.read("figure.inc"), "old include");
    else
        EXPECT_FALSE(folder.exists("figure.inc"));
    EXPECT_EQ(folder.read("figure.pov"), "old scene");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (c.includeExisted ? std::vector<std::string>{"figure.inc", "figure.pov"}
                                       : std::vector<std::string>{"figure.pov"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitFaults, ::testing::Values(
    UnitFault{"ImmutableScene", true, makeSceneImmutable, std::errc::operation_not_permitted},
    UnitFault{"ImmutableSceneNoInclude", false, makeSceneImmutable, std::errc::operation_not_permitted},
    UnitFault{"LaterRenameFails", true, removeTheScenesSideFile, std::errc::no_such_file_or_directory},
    UnitFault{"LaterRenameFailsNoInclude", false, removeTheScenesSideFile, std::errc::no_such_file_or_directory}),
    [](const auto& param) { return std::string(param.param.name); });

// The file beside has a short name of its own: a name as long as the file system allows takes a
// file, and so does one in a folder whose own path is long.
TEST(OutputNames, TheLongestNamesTakeAFile) {
    TempFolder folder;
    const std::string deep = folder.file(std::string(200, 'd'));
    fs::create_directory(deep);
    for (const std::string& path : {folder.file(std::string(255, 'n')), deep + "/" + std::string(251, 'm') + ".inc"}) {
        folder.write(path.substr(folder.path().size() + 1), "old");
        EXPECT_FALSE(writeWhole(path, "new")) << path.size();
        std::ifstream in(path);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "new");
    }
    EXPECT_EQ(entriesIn(folder.path()), 2u);
    EXPECT_EQ(entriesIn(deep), 1u);
}

// A small file system of its own, so that a disk really fills up.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount(folder.path().c_str());
    }
    TempFolder folder;
    bool mounted = false;
};

TEST_F(FullDisk, TheEarlierFileStaysAndTheRealCauseIsReported) {
    std::string path = folder.write("figure.png", "a good picture");
    EXPECT_EQ(writeWhole(path, std::string(200 << 10, 'x')), std::errc::no_space_on_device);
    EXPECT_EQ(folder.read("figure.png"), "a good picture");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace marlquin::platform
