// Profile (INI) files: values found as the platform finds them, defaults, and writes that change
// one line, keep the rest, a link and the mode, and never leave a half-written file.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace marlquin::platform {
namespace {

using testing::TempFolder;

// Reads and writes INI settings in real files in a temporary folder and compares values, whole
// file contents and error codes. The reading tests go through read, which calls
// GetPrivateProfileString with a buffer of the given size and returns the text it got. The writing
// tests call WritePrivateProfileString and compare the file byte by byte with the expected text,
// often reading the value back as well. Where a write is refused or fails, the old content must
// still be there.
std::string read(const std::string& file, std::string_view section, std::string_view key, std::string_view def,
                 std::size_t size = 259) {
    // Filled with X so that the zero checked below can only come from the call. The size counts
    // that zero: with 4, the value 123456 comes back as 123.
    std::string buffer(size, 'X');
    std::size_t n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
    EXPECT_EQ(buffer[n], '\0') << "the text ends with a zero";
    return buffer.substr(0, n);
}

// content is a string with its own length because some rows hold zero bytes, which would end a
// plain literal early.
struct ReadCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    const char* expected;
    std::size_t size = 259;
};

TEST(ProfileReading, FindsValuesAsThePlatformDoes) {
    // The search ends with the first section of the right name: a key that stands only in a second
    // [General] is not found. Quotes go only as a matching pair around the whole value, and only
    // one pair, so blanks or other quotes inside them stay. A key with nothing after its equals
    // sign counts as found and gives an empty text, not the default.
    const ReadCase cases[] = {
        {"plain", "[General]\nPriority=300\n", "General", "Priority", "300"},
        {"section and key without regard to case", "[general]\nPRIORITY=300\n", "GENERAL", "priority", "300"},
        {"blanks around names and value", "  [ General ]  \n\t Priority \t=  300 \t\n", "General", "Priority", "300"},
        {"blanks inside the value stay", "[General]\nSourceFolder= /home/a b/c \n", "General", "SourceFolder",
         "/home/a b/c"},
        {"one pair of double quotes goes", "[General]\nSourceFolder=\" /a \"\n", "General", "SourceFolder", " /a "},
        {"one pair of single quotes goes", "[General]\nSourceFolder='\"/a\"'\n", "General", "SourceFolder", "\"/a\""},
        {"unmatched quotes stay", "[General]\nSourceFolder=\"/a'\n", "General", "SourceFolder", "\"/a'"},
        {"an equals sign in the value", "[General]\nSourceFolder=a=b\n", "General", "SourceFolder", "a=b"},
        {"empty value is no default", "[General]\nPriority=\n", "General", "Priority", ""},
        {"CR LF lines", "[General]\r\nPriority=300\r\nOther=1\r\n", "General", "Priority", "300"},
        {"byte order mark", "\xEF\xBB\xBF[General]\nPriority=300\n", "General", "Priority", "300"},
        {"last line without a break", "[General]\nPriority=300", "General", "Priority", "300"},
        {"first of two keys", "[General]\nPriority=300\npriority=400\n", "General", "Priority", "300"},
        {"first of two sections", "[General]\nA=1\n[General]\nPriority=400\n", "General", "Priority", "def"},
        {"key of another section", "[POVOptions]\nPriority=300\n[General]\n", "General", "Priority", "def"},
        {"key before any section", "Priority=300\n[General]\n", "General", "Priority", "def"},
        {"comment", "[General]\n;Priority=300\n", "General", "Priority", "def"},
        {"line without equals", "[General]\nPriority\n", "General", "Priority", "def"},
        {"section line without bracket", "[General\nPriority=300\n", "General", "Priority", "def"},
        {"value up to a zero", std::string("[General]\nPriority=30\0" "0\n", 22), "General", "Priority", "30"},
        {"value cut to the buffer", "[General]\nPriority=123456\n", "General", "Priority", "123", 4},
        {"default cut to the buffer", "", "General", "Priority", "de", 3},
        {"junk", std::string("\x01\xff[\x00]=\n==\n[[]]\n\n\x80garbage", 25), "General", "Priority", "def"},
    };
    TempFolder folder;
    for (const ReadCase& c : cases) {
        std::string file = folder.write("Marlquin.INI", c.content);
        EXPECT_EQ(read(file, c.section, c.key, "def", c.size), c.expected) << c.what;
    }
}

// A value in a file loses the blanks on both sides, but the default keeps its leading ones: "  500
// \t " becomes "  500".
TEST(ProfileReading, DefaultLosesTrailingBlanksOnly) {
    TempFolder folder;
    EXPECT_EQ(read(folder.file("none.ini"), "General", "Priority", "  500 \t "), "  500");
}

TEST(ProfileReading, FilesThatCannotBeReadGiveTheDefault) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("folder.ini"));
    std::string fifo = folder.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The key stands at the very start, before the filler, so getting the default shows that a
    // file over the limit is not read even in part.
    std::string huge = "[General]\nPriority=300\n" + std::string(kLargestProfile, ';');
    // The pipe has no writer, so a plain blocking open for reading would hang here instead of
    // giving the default.
    const std::string files[] = {folder.file("missing.ini"), folder.file("folder.ini"), fifo,
                                 folder.write("huge.ini", huge), folder.file("missing/in/folders.ini")};
    for (const std::string& file : files) EXPECT_EQ(read(file, "General", "Priority", "500"), "500") << file;
}

// An empty before means that no file exists yet, not that an empty one does.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(ProfileWriting, ChangesOneLineAndKeepsTheRest) {
    // A replaced line keeps its indentation and the key's spelling, but all from the key's end on
    // is written anew: "  PRIORITY = 500 ; old" becomes "  PRIORITY=300", as the "; old" was part
    // of the value. A new key goes after the section's last line that is not blank, so the blank
    // lines before the next section stay between them. A last line without a break is given one
    // before anything is added.
    const WriteCase cases[] = {
        {"a new file", "", "General", "Priority", "300", "[General]\nPriority=300\n"},
        {"the value replaced, the key's spelling and other lines kept",
         "; my settings\n[general]\n  PRIORITY = 500 ; old\nSourceDrive=/\n\n[POVOptions]\nMeshType=2\n", "General",
         "Priority", "300",
         "; my settings\n[general]\n  PRIORITY=300\nSourceDrive=/\n\n[POVOptions]\nMeshType=2\n"},
        {"a new key after the section's last line",
         "[General]\nSourceDrive=/\n\n\n[POVOptions]\nMeshType=2\n", "General", "Priority", "300",
         "[General]\nSourceDrive=/\nPriority=300\n\n\n[POVOptions]\nMeshType=2\n"},
        {"a new key in a last section without a break", "[General]\nSourceDrive=/", "General", "Priority", "300",
         "[General]\nSourceDrive=/\nPriority=300\n"},
        {"a new section after a blank line", "[General]\nSourceDrive=/", "POVOptions", "MeshType", "2",
         "[General]\nSourceDrive=/\n\n[POVOptions]\nMeshType=2\n"},
        {"no second blank line", "[General]\n\n", "POVOptions", "MeshType", "2",
         "[General]\n\n[POVOptions]\nMeshType=2\n"},
        {"CR LF kept", "[General]\r\nSourceDrive=/\r\n", "General", "Priority", "300",
         "[General]\r\nSourceDrive=/\r\nPriority=300\r\n"},
        {"CR LF of a replaced line kept", "[General]\r\nPriority=1\r\n", "General", "Priority", "300",
         "[General]\r\nPriority=300\r\n"},
        {"an empty value", "[General]\nPriority=1\n", "General", "Priority", "", "[General]\nPriority=\n"},
    };
    TempFolder folder;
    for (const WriteCase& c : cases) {
        std::string file = c.before.empty() ? folder.file("new.ini") : folder.write("Marlquin.INI", c.before);
        // Removed in each round so that a row with an empty before really starts without a file;
        // for the other rows this changes nothing.
        std::filesystem::remove(folder.file("new.ini"));
        ASSERT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.what;
        EXPECT_EQ(folder.read(std::filesystem::path(file).filename()), c.after) << c.what;
        EXPECT_EQ(read(file, c.section, c.key, "def"), c.value) << c.what;
    }
}

TEST(ProfileWriting, CreatesTheFolderOfANewFile) {
    TempFolder folder;
    std::string file = folder.file("config/marlquin/Marlquin.INI");
    ASSERT_FALSE(WritePrivateProfileString("General", "Priority", "300", file));
    EXPECT_EQ(read(file, "General", "Priority", "def"), "300");
    struct stat info {};
    ::stat(folder.file("config").c_str(), &info);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "new folders are the user's own";
}

TEST(ProfileWriting, RefusesTextsThatWouldChangeOtherLines) {
    TempFolder folder;
    const std::string before = "[General]\nPriority=1\n";
    std::string file = folder.write("Marlquin.INI", before);
    struct Refused {
        std::string section, key, value;
    };
    // Each text would read back as something else. The first value would add a section and a key
    // of its own, a zero would cut the value to "a", a bracket would end the section's name early,
    // and "Prio=rity" with the value 1 would be read as the key Prio with the value "rity=1".
    const Refused refused[] = {{"General", "SourceFolder", "a\n[POVOptions]\nMeshType=3"},
                               {"General", "SourceFolder", "a\rb"},
                               {"General", "SourceFolder", std::string("a\0b", 3)},
                               {"Gen]eral", "Priority", "1"},
                               {"Gen\neral", "Priority", "1"},
                               {"General", "Prio=rity", "1"},
                               {"General", "Prio\nrity", "1"}};
    for (const Refused& r : refused)
        EXPECT_EQ(WritePrivateProfileString(r.section, r.key, r.value, file), std::errc::invalid_argument) << r.value;
    // One comparison after all the calls is enough: had any of them written, the text would
    // differ.
    EXPECT_EQ(folder.read("Marlquin.INI"), before);
}

TEST(ProfileWriting, AFileThatCannotBeReadIsNotReplaced) {
    TempFolder folder;
    std::string huge = "[General]\nPriority=300\n" + std::string(kLargestProfile, ';');
    std::string file = folder.write("huge.ini", huge);
    // A write has to carry over every other line, so a file too large to be read is refused and
    // not replaced by what little is known of it.
    EXPECT_EQ(WritePrivateProfileString("General", "Priority", "400", file), std::errc::file_too_large);
    EXPECT_EQ(folder.read("huge.ini"), huge);
    std::filesystem::create_directory(folder.file("folder.ini"));
    EXPECT_TRUE(WritePrivateProfileString("General", "Priority", "400", folder.file("folder.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder.ini")));
}

// A file just under the size that is read stays readable: a change that would take it past that
// size is refused, one that keeps it within (or at) the size is written.
TEST(ProfileWriting, NeverGrowsAFilePastTheSizeThatIsRead) {
    TempFolder folder;
    const std::string head = "[General]\nPriority=300\n";
    // head has 23 bytes. The filler is the limit - 33 semicolons and a line break, so both
    // together come to the limit - 9.
    const std::string filler = std::string(kLargestProfile - head.size() - 10, ';') + "\n";
    const std::string before = head + filler;  // 9 bytes short of the limit
    const std::string file = folder.write("Marlquin.INI", before);
    // The new line, "SourceFolder=/home/someone" with its break, takes 27 bytes where only 9 are
    // free.
    EXPECT_EQ(WritePrivateProfileString("General", "SourceFolder", "/home/someone", file), std::errc::file_too_large);
    EXPECT_EQ(folder.read("Marlquin.INI"), before);
    // Twelve digits in place of three add 9 bytes, which is just what is free. The thirteenth
    // digit tried below would be one byte too many.
    EXPECT_FALSE(WritePrivateProfileString("General", "Priority", "300000000000", file)) << "exactly the limit";
    EXPECT_EQ(folder.read("Marlquin.INI").size(), kLargestProfile);
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("General", "Priority", "", buffer, sizeof buffer, file), 12u) << "still read";
    EXPECT_EQ(WritePrivateProfileString("General", "Priority", "3000000000000", file), std::errc::file_too_large);
    // The file stands exactly at the limit here, and a shorter value must still be accepted.
    EXPECT_FALSE(WritePrivateProfileString("General", "Priority", "4", file)) << "a change that shrinks it";
}

TEST(ProfileWriting, AFailedWriteLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string before = "[General]\nPriority=1\n";
    std::string file = folder.write("Marlquin.INI", before);
    // The signal's default action would end the test process; ignored, it lets the write fail with
    // an error that can be reported.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard one stays as it was, so the old value can be set
    // again without special rights.
    rlimit small = saved;
    // This is 21 bytes, while the text with Priority=300000 needs 26, so the write fails with part
    // of the text already out.
    small.rlim_cur = before.size();  // the new, longer text does not fit
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The old limit is put back right after this call, before the checks, because it holds for
    // every file the process writes, a test report included.
    std::error_code error = WritePrivateProfileString("General", "Priority", "300000", file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(error);
    EXPECT_EQ(folder.read("Marlquin.INI"), before);
    // The old file is the one entry expected, so anything the failed write had put beside it would
    // be counted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no partial file left";
}

TEST(ProfileWriting, KeepsALinkAndTheFilesMode) {
    TempFolder folder;
    std::string target = folder.write("dotfiles.ini", "[General]\nPriority=1\n");
    ::chmod(target.c_str(), 0600);
    std::filesystem::create_symlink(target, folder.file("Marlquin.INI"));
    // The write goes through the link to the file it points to. That differs from the output
    // files, where the new file takes the link's place.
    ASSERT_FALSE(WritePrivateProfileString("General", "Priority", "300", folder.file("Marlquin.INI")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("Marlquin.INI")));
    EXPECT_EQ(folder.read("dotfiles.ini"), "[General]\nPriority=300\n");
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mode is checked on the link's target, since that is the file whose content was changed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace marlquin::platform
