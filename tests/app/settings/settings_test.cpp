// The settings file: written only where a value differs, read back as written, and the defaults
// from a junk, huge or unreadable file; each window value's reading; the user's configuration
// folder.
#include "app/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using testing::RecordingUI;
using testing::TempFolder;

// Compared in full with the text the user sees when a value is refused, so any change to the
// wording has to be made here too.
const std::string kTooLarge = "TO DO:Write an error routine for this condition (INI string too large)!";

// ".ini" is added in lower case when the file name itself has no dot, while a name with an
// extension is used as it stands. The two files differ in case alone, so the values 300 and 400
// tell them apart on a file system that heeds case.
TEST(SettingsFile, ANameWithoutADotGetsIni) {
    TempFolder folder;
    folder.write("Marlquin.ini", "[General]\nPriority=300\n");
    folder.write("Marlquin.INI", "[General]\nPriority=400\n");
    folder.write("v1.0/Marlquin.ini", "");
    std::filesystem::create_directory(folder.file("v1.0"));
    folder.write("v1.0/Marlquin.ini", "[General]\nPriority=600\n");
    EXPECT_EQ(ReadINISetting(folder.file("Marlquin"), "General", "Priority", "500"), "300");
    EXPECT_EQ(ReadINISetting(folder.file("Marlquin.INI"), "General", "Priority", "500"), "400");
    // The dot in "v1.0" belongs to the folder. Searching the whole path for a dot would leave
    // "Marlquin" without its extension and return the default 500.
    EXPECT_EQ(ReadINISetting(folder.file("v1.0/Marlquin"), "General", "Priority", "500"), "600")
        << "a dot in a folder's name is no extension";

    RecordingUI ui;
    // The writer must complete the name by the same rule as the reader, or a stored value would
    // not be found again.
    WriteINISetting(ui, folder.file("Other"), "General", "Priority", "700", "500");
    EXPECT_EQ(ReadINISetting(folder.file("Other.ini"), "General", "Priority", "500"), "700");
}

TEST(SettingsFile, WrittenOnlyWhenTheStoredTextDiffers) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    // The last two arguments are the value and its default. With no key in the file, the default
    // counts as the stored text, so an equal value needs no write and no file is made.
    WriteINISetting(ui, file, "POVOptions", "MeshType", "1", "1");
    WriteINISetting(ui, file, "General", "Priority", "500", "500");
    EXPECT_FALSE(folder.exists("Marlquin.INI")) << "values equal to their defaults create nothing";

    WriteINISetting(ui, file, "General", "SourceDrive", "/", "");
    WriteINISetting(ui, file, "POVOptions", "MeshType", "2", "1");
    // Sections appear in the order of their first write, with an empty line between them.
    const std::string written = "[General]\nSourceDrive=/\n\n[POVOptions]\nMeshType=2\n";
    EXPECT_EQ(folder.read("Marlquin.INI"), written);

    // A file edited by hand: the same values written again leave it byte for byte as it is.
    const std::string edited = "; mine\n[general]\nsourcedrive =  / \n[POVOPTIONS]\nMESHTYPE=\"2\"\n";
    folder.write("Marlquin.INI", edited);
    // The time is compared as well as the text, since rewriting the same bytes would leave the
    // text equal and still touch the user's file.
    const auto stamp = std::filesystem::last_write_time(file);
    WriteINISetting(ui, file, "General", "SourceDrive", "/", "");
    WriteINISetting(ui, file, "POVOptions", "MeshType", "2", "1");
    // The hand-edited file has no such section. The value equals its default, so neither the
    // section nor the key is added.
    WriteINISetting(ui, file, "OBJ_Import", "RemoveDegenerates", "True", "True");
    EXPECT_EQ(folder.read("Marlquin.INI"), edited);
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);

    // Back to the default value: a stored key is changed, since the file holds another text.
    WriteINISetting(ui, file, "POVOptions", "MeshType", "1", "1");
    // Only the value of the one line changes. The comment, the user's spelling of section and key,
    // and the blanks on the other line stay. The quotes around the 2 go, because 1 needs none.
    EXPECT_EQ(folder.read("Marlquin.INI"), "; mine\n[general]\nsourcedrive =  / \n[POVOPTIONS]\nMESHTYPE=1\n");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.beeps, 0);
}

TEST(SettingsFile, BlanksAndQuotesAroundAValueComeBack) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    // These are the values that plain reading would spoil: blanks at either end, and quotes around
    // the whole, matched or not. The last has its quotes inside, where they do no harm.
    for (const std::string value : {" /home/a/lead", "/home/a/trail ", "\"/home/a/quoted\"", "'x'", "\"x'", "a \"b\" c"}) {
        WriteINISetting(ui, file, "General", "SourceFolder", value, "");
        EXPECT_EQ(ReadINISetting(file, "General", "SourceFolder", ""), value);
        const std::string stored = folder.read("Marlquin.INI");
        // The second write compares the value with what is read back, not with the raw line.
        // Comparing it with the quoted text would find a difference each time.
        WriteINISetting(ui, file, "General", "SourceFolder", value, "");
        EXPECT_EQ(folder.read("Marlquin.INI"), stored) << "not written again: " << value;
    }
    // The file holds the last value of the loop, which shows that inner quotes are stored bare.
    EXPECT_EQ(folder.read("Marlquin.INI"), "[General]\nSourceFolder=a \"b\" c\n") << "quotes only where needed";
}

TEST(SettingsFile, ValueLengthLimits) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    // Three lengths around the limit: 258 comes back whole, 259 is stored but reads back one
    // character short, and 260 is refused.
    const std::string longest(258, 'a'), cut(259, 'b'), refused(260, 'c');

    WriteINISetting(ui, file, "General", "SourceFolder", longest, "");
    EXPECT_EQ(ReadINISetting(file, "General", "SourceFolder", ""), longest) << "258 characters come back whole";

    WriteINISetting(ui, file, "General", "SourceFolder", cut, "");
    EXPECT_EQ(ReadINISetting(file, "General", "SourceFolder", ""), cut.substr(0, 258));
    const auto stamp = std::filesystem::last_write_time(file);
    // Setting the time back an hour makes the next write visible even where the clock of the file
    // system is too coarse to tell two quick writes apart.
    std::filesystem::last_write_time(file, stamp - std::chrono::hours(1));
    WriteINISetting(ui, file, "General", "SourceFolder", cut, "");
    EXPECT_NE(std::filesystem::last_write_time(file), stamp - std::chrono::hours(1))
        << "259 characters read back cut, so they are written again";
    EXPECT_TRUE(ui.messages.empty());

    // The refusal is reported with one beep and one message, and the file is left alone. The
    // reading below still gives the 258 characters of the earlier value.
    WriteINISetting(ui, file, "General", "SourceFolder", refused, "");
    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kTooLarge);
    EXPECT_EQ(ui.messages[0].buttons, Buttons::OK);
    EXPECT_EQ(ui.messages[0].title, "Marlquin");
    EXPECT_EQ(ReadINISetting(file, "General", "SourceFolder", ""), cut.substr(0, 258)) << "the old value stays";
}

TEST(SettingsFile, ReadINIStringCutsToItsSize) {
    TempFolder folder;
    const std::string file = folder.write("Marlquin.INI", "[General]\nSourceFolder=/home/someone\n");
    // The size counts one place more than the text it returns: 6 gives the five characters of
    // "/home", and 1 leaves room for none.
    EXPECT_EQ(ReadINIString("General", "SourceFolder", "", 6, file), "/home");
    EXPECT_EQ(ReadINIString("General", "SourceFolder", "", 1, file), "");
    EXPECT_EQ(ReadINIString("General", "Missing", "", 259, file), "");
    RecordingUI ui;
    // The new value has 18 characters against a size of 6, so it is refused with a message instead
    // of being cut.
    WriteINIString(ui, "General", "SourceFolder", "/home/someone/else", "", 6, file);
    EXPECT_EQ(ui.messages.size(), 1u) << "the size bounds what is written too";
}

TEST(SettingsFile, JunkHugeOrUnreadableFilesGiveTheDefaults) {
    TempFolder folder;
    std::string junk;
    // 7919 is odd, so each run of 256 steps goes through every byte value once. The 4096 bytes
    // hold each value 16 times, zero bytes and line ends included.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    // The huge file begins with well-formed values, 3 and 30, followed by three mebibytes of
    // filler. Getting the defaults from it shows that the file is passed over as a whole, not read
    // up to some point.
    const std::string files[] = {
        folder.write("junk.INI", junk),
        folder.write("huge.INI", "[POVOptions]\nMeshType=3\n[General]\nPriority=30\n" + std::string(3 << 20, '=')),
        folder.file("missing.INI"),
    };
    // A folder under the settings file's name can be found but not read as a file, and must behave
    // like a missing one.
    std::filesystem::create_directory(folder.file("folder.INI"));
    for (const std::string& file : {files[0], files[1], files[2], folder.file("folder.INI")}) {
        EXPECT_EQ(MeshTypeFromSetting(ReadINISetting(file, "POVOptions", "MeshType", "1")), 1) << file;
        EXPECT_TRUE(RemoveDegeneratesFromSetting(ReadINISetting(file, "OBJ_Import", "RemoveDegenerates", "True")));
        EXPECT_EQ(PriorityFromSetting(ReadINISetting(file, "General", "Priority", "500")), 500) << file;
        EXPECT_EQ(ReadINISetting(file, "General", "SourceFolder", "/shown"), "/shown");
    }
}

// The window's values: a file without them gives the defaults and takes nothing while they hold;
// values that differ come back as they were written, each under its own section and key.
TEST(WindowSettings, WrittenAndReadBack) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    // The file does not exist yet, so these are the values a first start gets.
    const WindowSettings defaults = ReadSettings(file);
    EXPECT_EQ(defaults.MeshType, 4) << "POV-Ray 3.7 when the file names no dialect";
    EXPECT_EQ(defaults.Up, UpAxis::Y);
    EXPECT_TRUE(defaults.RemoveDegenerates);
    EXPECT_EQ(defaults.SourceDrive, "");
    EXPECT_EQ(defaults.SourceFolder, "");
    EXPECT_EQ(defaults.Priority, 500);
    EXPECT_EQ(defaults.OutputFolder, "") << "beside each source";
    // Writing the defaults straight back must create nothing. This holds only while reader and
    // writer use the same default for each key, so a default has to be changed in both.
    WriteSettings(ui, file, defaults);
    EXPECT_FALSE(folder.exists("Marlquin.INI"));

    WindowSettings changed;
    changed.MeshType = 2;
    changed.Up = UpAxis::Z;
    changed.RemoveDegenerates = false;
    changed.SourceDrive = "/";
    changed.SourceFolder = " /home/a b ";
    changed.Priority = 1200;
    changed.OutputFolder = "/srv/out";
    WriteSettings(ui, file, changed);
    // Pins the section and key names, their order and the spelling of the values. The folder with
    // blanks at its ends is the one value that gets quotes.
    EXPECT_EQ(folder.read("Marlquin.INI"),
              "[POVOptions]\nMeshType=2\nUpAxis=Z\n\n[General]\nSourceDrive=/\nSourceFolder=\" /home/a b \"\nPriority=1200\n"
              "OutputFolder=/srv/out\n\n[OBJ_Import]\nRemoveDegenerates=False\n");
    const WindowSettings back = ReadSettings(file);
    EXPECT_EQ(back.MeshType, 2);
    EXPECT_EQ(back.Up, UpAxis::Z);
    EXPECT_FALSE(back.RemoveDegenerates);
    EXPECT_EQ(back.SourceDrive, "/");
    EXPECT_EQ(back.SourceFolder, " /home/a b ");
    EXPECT_EQ(back.Priority, 1200);
    EXPECT_EQ(back.OutputFolder, "/srv/out");
    EXPECT_TRUE(ui.messages.empty());

    folder.write("Marlquin.INI", "[General]\nPriority=fast\n");
    // Text that is no number gives an empty optional, not the default 500, so a caller can tell a
    // bad entry from a missing one.
    EXPECT_EQ(ReadSettings(file).Priority, std::nullopt) << "a priority that is no number is not taken";
}

// Nothing is stored while the default action is Convert and the numbers are written as read.
TEST(WindowSettings, DefaultActionAndRoundingWrittenAndReadBack) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    const WindowSettings defaults = ReadSettings(file);
    EXPECT_EQ(defaults.Action, DefaultAction::Convert);
    EXPECT_EQ(defaults.RoundVertices, -1);
    EXPECT_EQ(defaults.RoundNormals, -1);
    EXPECT_EQ(defaults.RoundUVs, -1);
    WriteOptionSettings(ui, file, defaults);
    EXPECT_FALSE(folder.exists("Marlquin.INI"));

    WindowSettings changed;
    changed.Action = DefaultAction::Animate;
    changed.RoundVertices = 4;
    // Zero places differs from the default of -1 and so is stored. RoundNormals keeps its default,
    // which is why no key for it appears below.
    changed.RoundUVs = 0;
    WriteOptionSettings(ui, file, changed);
    EXPECT_EQ(folder.read("Marlquin.INI"), "[General]\nDefaultAction=2\n\n[POVOptions]\nRoundVertices=4\nRoundUVs=0\n");
    const WindowSettings back = ReadSettings(file);
    EXPECT_EQ(back.Action, DefaultAction::Animate);
    EXPECT_EQ(back.RoundVertices, 4);
    EXPECT_EQ(back.RoundNormals, -1);
    EXPECT_EQ(back.RoundUVs, 0);

    changed.Action = DefaultAction::Import;
    changed.RoundVertices = -1;
    // WriteSettings stores these options too. RoundVertices goes back to -1, its default, but the
    // file holds a 4, so the key has to be rewritten for the next reading to give -1.
    WriteSettings(ui, file, changed);
    EXPECT_EQ(ReadSettings(file).Action, DefaultAction::Import);
    EXPECT_EQ(ReadSettings(file).RoundVertices, -1) << "back to the numbers as read";
    EXPECT_TRUE(ui.messages.empty());
}

// Nothing is stored while the statistics go where they always went; each place is one key, and
// only "False" clears the scene's, only "True" ticks the mesh's.
TEST(WindowSettings, StatisticsWrittenAndReadBack) {
    TempFolder folder;
    const std::string file = folder.file("Marlquin.INI");
    RecordingUI ui;
    EXPECT_EQ(ReadSettings(file).Statistics, StatisticsPlaces::Scene);
    // The order of the rows matters, because they share one file. The first finds no file and
    // creates none. Later rows find both keys stored, so Both writes True for the scene although
    // that is its default.
    const std::pair<StatisticsPlaces, const char*> cases[] = {
        {StatisticsPlaces::Scene, ""},
        {StatisticsPlaces::Mesh, "[POVOptions]\nStatisticsInScene=False\nStatisticsInMesh=True\n"},
        {StatisticsPlaces::Both, "[POVOptions]\nStatisticsInScene=True\nStatisticsInMesh=True\n"},
        {StatisticsPlaces::None, "[POVOptions]\nStatisticsInScene=False\nStatisticsInMesh=False\n"},
    };
    for (const auto& [places, stored] : cases) {
        WindowSettings values;
        values.Statistics = places;
        WriteOptionSettings(ui, file, values);
        // A file that does not exist counts as empty text here, which is what the first row
        // expects.
        EXPECT_EQ(folder.exists("Marlquin.INI") ? folder.read("Marlquin.INI") : std::string(), stored) << int(places);
        EXPECT_EQ(ReadSettings(file).Statistics, places);
    }
    // "false" in lower case does not clear the scene's tick, and "yes" does not set the mesh's, so
    // the result is the same as with no keys at all.
    folder.write("Marlquin.INI", "[POVOptions]\nStatisticsInScene=false\nStatisticsInMesh=yes\n");
    EXPECT_EQ(ReadSettings(file).Statistics, StatisticsPlaces::Scene);
    EXPECT_TRUE(ui.messages.empty());
}

// Blanks around the number are allowed. A number outside 0 to 2, a fraction or a word gives
// Convert, and nothing is rounded: 1.5 does not become 2.
TEST(SettingsValues, DefaultAction) {
    const std::pair<const char*, DefaultAction> cases[] = {
        {"0", DefaultAction::Convert}, {"1", DefaultAction::Import},  {"2", DefaultAction::Animate},
        {" 2 ", DefaultAction::Animate}, {"3", DefaultAction::Convert}, {"-1", DefaultAction::Convert},
        {"1.5", DefaultAction::Convert}, {"Import", DefaultAction::Convert}, {"", DefaultAction::Convert},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DefaultActionFromSetting(text), expected) << '"' << text << '"';
}

// A number out of range turns rounding off instead of being pulled to the limit, so 16 gives -1
// and not 15. The value counts, not the spelling: "1e1" is ten places, while 2.5 is refused.
TEST(SettingsValues, DecimalPlaces) {
    const std::pair<const char*, int8_t> cases[] = {
        {"0", 0},   {"4", 4},    {"15", 15},   {" 7 ", 7},  {"16", -1}, {"-1", -1},
        {"2.5", -1}, {"1e1", 10}, {"four", -1}, {"", -1},    {"nan", -1}, {"1e300", -1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DecimalPlacesFromSetting(text), expected) << '"' << text << '"';
}

// Fractions are rounded with halves going to the even number, so 2.5 gives 2 and 3.5 gives 4.
// Whatever fits 16 bits is kept, even -7, which has no writer. What does not fit, such as 32768,
// or is not wholly a number gives 1.
TEST(SettingsValues, MeshType) {
    const std::pair<const char*, int16_t> cases[] = {
        {"0", 0},      {"2", 2},          {"2.5", 2},     {"3.5", 4},   {"-0.5", 0},    {" 3 ", 3},
        {"+2", 2},     {"1E1", 10},       {".25e1", 2},    {"-7", -7},   {"32767", 32767}, {"-32768", -32768},
        {"32768", 1},  {"1e300", 1},      {"abc", 1},     {"", 1},      {"2x", 1},      {"0x2", 1},
        {"inf", 1},    {"nan", 1},        {"+-2", 1},     {"--2", 1},   {"2 3", 1},     {"1,5", 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(MeshTypeFromSetting(text), expected) << '"' << text << '"';
}

// One letter in either case selects Z. Blanks are not trimmed here, unlike for the numbers, so "
// Z" gives Y.
TEST(SettingsValues, UpAxis) {
    for (const char* text : {"Z", "z"}) EXPECT_EQ(UpAxisFromSetting(text), UpAxis::Z) << text;
    for (const char* text : {"Y", "y", "", " Z", "X", "2"}) EXPECT_EQ(UpAxisFromSetting(text), UpAxis::Y) << '"' << text << '"';
}

// The exact text "False" is the one that turns removal off. Other spellings, "0" and empty text
// leave it on, so a damaged entry falls back to the default.
TEST(SettingsValues, RemoveDegenerates) {
    EXPECT_FALSE(RemoveDegeneratesFromSetting("False"));
    for (const char* text : {"True", "false", "FALSE", " False", "0", "", "no"})
        EXPECT_TRUE(RemoveDegeneratesFromSetting(text)) << text;
}

// Numbers are held between 10 and 3000: 5 gives 10 and 1e9 gives 3000. Halves go to the even
// number, as 300.5 and 301.5 show. Infinity is not treated as a very large number but gives no
// value, like text.
TEST(SettingsValues, Priority) {
    const std::pair<const char*, std::optional<int16_t>> cases[] = {
        {"500", 500},    {"10", 10},      {"3000", 3000},  {"300.5", 300},   {"301.5", 302},
        {"5", 10},       {"-40", 10},     {"3001", 3000},  {"1e9", 3000},    {"-1e9", 10},
        {"abc", std::nullopt}, {"", std::nullopt}, {"500 ms", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PriorityFromSetting(text), expected) << '"' << text << '"';
}

// Puts the environment back after the test, since the variables belong to the whole process and
// later tests would otherwise see the made-up folders.
class SettingsPath : public ::testing::Test {
protected:
    void SetUp() override {
        // The values are copied into strings at once, because the pointer from getenv may no
        // longer be valid after the variable is set anew. A variable that is not set gets no
        // entry.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME is removed before this loop, so it comes back only if it was set when
        // the test began.
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SettingsPath, ConfigurationFolderOfTheUser) {
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    // An absolute XDG_CONFIG_HOME wins over HOME, and the file lies directly in it.
    EXPECT_EQ(SettingsFilePath(), "/tmp/config/Marlquin.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/Marlquin.INI") << "a relative folder is ignored";
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // An empty variable is treated like one that is not set. Joining it to the file name would put
    // the settings at the root of the file system.
    EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/Marlquin.INI");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/Marlquin.INI");
}

}  // namespace
}  // namespace marlquin
