// The command line never loses a user's file, never reports a wrong result as success, and says
// what went wrong in words that name the user's own files.
#include <sys/mount.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_process.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";

bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

class CliFaults : public ::testing::Test {
protected:
    CliResult cli(const std::string& arguments, const std::string& prefix = {}) { return runCli(folder, arguments, prefix); }
    std::vector<std::string> outputsIn(const std::string& sub = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.file(sub))) {
            std::string name = entry.path().filename().string();
            if (name.ends_with(".inc") || name.ends_with(".pov") || name.ends_with(".part")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    TempFolder folder;
};

struct Clash {
    const char* arguments;
    const char* first;
    const char* second;
};

// Names are cut at their first dot, so these pairs would write the same two files.
TEST_F(CliFaults, SourcesThatShareTheirOutputNamesAreRefusedBeforeAnythingIsWritten) {
    fs::create_directories(folder.file("sub"));
    fs::create_directories(folder.file("out"));
    for (const char* name : {"a.obj", "a.low.obj", "sub/a.obj"}) folder.write(name, kTriangle);
    const Clash clashes[] = {
        {"convert -y a.obj a.low.obj", "a.obj", "a.low.obj"},
        {"convert -y a.obj a.obj", "a.obj", "a.obj"},
        {"convert -y a.obj ./a.low.obj", "a.obj", "./a.low.obj"},
        {"convert -y -j 2 a.low.obj a.obj", "a.low.obj", "a.obj"},
        {"convert -y -o out a.obj sub/a.obj", "a.obj", "sub/a.obj"},
        {"export -y --from a.obj t.obj t.2.obj", "t.obj", "t.2.obj"},
    };
    for (const Clash& clash : clashes) {
        CliResult r = cli(clash.arguments);
        EXPECT_EQ(r.status, 2) << clash.arguments;
        EXPECT_THAT(r.err, HasSubstr(std::string("error: ") + clash.first + " and " + clash.second + " would both write "))
            << clash.arguments;
        EXPECT_EQ(r.out, "") << clash.arguments;
        EXPECT_TRUE(outputsIn().empty() && outputsIn("out").empty()) << clash.arguments;
    }
}

// Every source is tried; each file's messages name it, also when several are converted at once.
TEST_F(CliFaults, EverySourceIsTriedAndALastLineSumsUp) {
    folder.write("a.obj", kTriangle);
    folder.write("bad.obj", "v 1 2\n");
    folder.write("c.obj", kTriangle);
    for (const char* options : {"", "-j 3 "}) {
        CliResult r = cli(std::string("convert -y -q ") + options + "a.obj bad.obj c.obj");
        EXPECT_EQ(r.status, 1) << options;
        EXPECT_EQ(r.out, "wrote: ./a.inc\nwrote: ./a.pov\nwrote: ./c.inc\nwrote: ./c.pov\n"
                         "2 of 3 files converted; failed: bad.obj\n")
            << options;
        EXPECT_THAT(r.err, HasSubstr("error: bad.obj: An unexpected error was encountered while Reading .OBJ file"))
            << options;
        fs::remove(folder.file("a.inc"));
    }
}

TEST_F(CliFaults, ARefusedOverwriteSaysWhatExistsAndWhatToDo) {
    folder.write("a.obj", kTriangle);
    folder.write("b.obj", kTriangle);
    folder.write("a.png", "precious");
    folder.write("b.pov", "earlier scene");
    fs::create_directories(folder.file("out"));
    folder.write("out/a.pov", "earlier scene");

    CliResult render = cli("render a.obj");
    EXPECT_EQ(render.status, 3);
    EXPECT_EQ(render.err, "./a.png exists; use -y to overwrite it\n");
    EXPECT_EQ(folder.read("a.png"), "precious");

    CliResult convert = cli("convert -q -o out a.obj");
    EXPECT_EQ(convert.status, 3);
    EXPECT_EQ(convert.err, "out/a.pov exists; use -y to overwrite it\n");
    EXPECT_EQ(outputsIn("out"), std::vector<std::string>{"a.pov"}) << "the include waits for the scene";

    // Without a terminal, a refused file does not stop the others.
    CliResult several = cli("convert -q b.obj a.obj");
    EXPECT_EQ(several.status, 3);
    EXPECT_EQ(several.out, "wrote: ./a.inc\nwrote: ./a.pov\n1 of 2 files converted; not converted: b.obj\n");
    EXPECT_EQ(folder.read("b.pov"), "earlier scene");
}

// Each file is its own run, yet as in one run a yes covers the later files and a no ends the batch.
TEST_F(CliFaults, OnATerminalOneAnswerCoversTheWholeCommand) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    folder.write("a.obj", kTriangle);
    folder.write("c.obj", kTriangle);
    ASSERT_EQ(cli("convert -q a.obj c.obj").status, 0);
    auto answer = [&](const char* reply) {
        std::string command = "cd '" + folder.path() + "' && printf '" + reply + "\\n' | script -qec \"'" MARLQUIN_CLI
                              "' convert -q a.obj c.obj\" /dev/null >terminal.txt 2>&1";
        int raw = std::system(command.c_str());
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("terminal.txt"));
    };
    auto [yes, yesShown] = answer("y");
    EXPECT_EQ(yes, 0) << yesShown;
    EXPECT_EQ(std::count(yesShown.begin(), yesShown.end(), '?'), 1) << yesShown;
    EXPECT_THAT(yesShown, HasSubstr("2 of 2 files converted"));
    auto [no, noShown] = answer("n");
    EXPECT_EQ(no, 3) << noShown;
    EXPECT_EQ(std::count(noShown.begin(), noShown.end(), '?'), 1) << noShown;
    EXPECT_THAT(noShown, AllOf(HasSubstr("Cancelled by User"), HasSubstr("0 of 2 files converted; not converted: a.obj, c.obj")));
}

TEST_F(CliFaults, OutputsGoIntoTheFolderOfOutDir) {
    folder.write("a.low.obj", kTriangle);
    fs::create_directories(folder.file("out"));
    CliResult r = cli("convert -q -t 2 --out-dir out a.low.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: out/a.inc\nwrote: out/a.pov\n");
    EXPECT_THAT(folder.read("out/a.pov"), HasSubstr("#include \"a.inc\""));
    EXPECT_TRUE(outputsIn().empty());
    EXPECT_EQ(cli("convert -o missing a.low.obj").status, 2);
}

TEST_F(CliFaults, SourcesWithoutAnOutputNameAndPipesAtOutputNamesAreRefused) {
    folder.write(".hidden.obj", kTriangle);
    CliResult hidden = cli("convert -y .hidden.obj");
    EXPECT_EQ(hidden.status, 1);
    EXPECT_THAT(hidden.err, HasSubstr("./.hidden.obj begins with a dot"));
    EXPECT_TRUE(outputsIn().empty());

    folder.write("a.obj", kTriangle);
    ASSERT_EQ(::mkfifo(folder.file("a.inc").c_str(), 0600), 0);
    CliResult pipe = cli("convert -y a.obj", "timeout 60");
    EXPECT_EQ(pipe.status, 1) << "it must neither hang (124) nor succeed";
    EXPECT_THAT(pipe.err, HasSubstr("./a.inc: cannot write: it is a pipe, a device or a socket, not a regular file"));
    EXPECT_FALSE(folder.exists("a.pov"));
}

struct Usage {
    const char* arguments;
    int status;
    const char* err;  // a part of what it prints on standard error
};

TEST_F(CliFaults, OptionsTakeWhatTheySayAndComplainClearly) {
    folder.write("a.obj", kTriangle);
    fs::create_directories(folder.file("lib"));
    // A stand-in POV-Ray that renders nothing, so that the options are seen to reach it.
    fs::create_directories(folder.file("bin"));
    folder.write("bin/povray", "#!/bin/sh\nexit 0\n");
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    const std::string fake = "PATH=" + folder.file("bin") + ":/usr/bin:/bin";
    const Usage cases[] = {
        {"render -q -t 0 --library lib a.obj", 1, "POV-Ray wrote no picture for the scene converted from a.obj"},
        {"render -q -t 0 --library=lib --library lib a.obj", 1, "POV-Ray wrote no picture"},
        {"render --time-limit 0 a.obj", 2, "--time-limit: takes whole seconds from 1 to 86400, not \"0\""},
        {"render --time-limit abc a.obj", 2, "not \"abc\""},
        {"render -o picture.gif a.obj", 2, "picture.gif: POV-Ray writes .png, .jpg, .jpeg, .tga, .ppm and .bmp"},
        {"render -y -o notes.txt a.obj", 2, "notes.txt: POV-Ray writes"},
        {"info --quiet a.obj", 0, ""},
    };
    for (const Usage& usage : cases) {
        CliResult r = cli(usage.arguments, fake);
        EXPECT_EQ(r.status, usage.status) << usage.arguments << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(usage.err)) << usage.arguments;
        EXPECT_LT(r.err.size(), 400u) << usage.arguments;
        EXPECT_THAT(r.err, Not(HasSubstr("/marlquin-"))) << "a scratch path: " << usage.arguments;
    }
    EXPECT_TRUE(cli("info --quiet a.obj").err.empty()) << "no warning, as with -q";
}

TEST_F(CliFaults, HelpTellsEachCommandsOwnDefaults) {
    CliResult render = cli("render --help");
    EXPECT_THAT(render.out, AllOf(HasSubstr("4 POV-Ray 3.7 mesh2 (default)"), Not(HasSubstr("1 uvPOV mesh (default)")),
                                  Not(HasSubstr("-j")), HasSubstr("--quiet")));
    EXPECT_THAT(cli("info --help").out, Not(HasSubstr("-j")));
    EXPECT_THAT(cli("convert --help").out, AllOf(HasSubstr("-j"), HasSubstr("--out-dir")));
}

TEST_F(CliFaults, RenderWritesIntoAFolderAndInTheFormatOfTheExtension) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    fs::create_directories(folder.file("out"));
    CliResult inFolder = cli("render -q --size 32x24 -o out/ a.obj");
    EXPECT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_EQ(inFolder.out, "wrote: out/a.png\n");
    EXPECT_TRUE(folder.read("out/a.png").starts_with("\x89PNG"));
    const std::pair<const char*, const char*> formats[] = {
        {"a.jpg", "\xFF\xD8\xFF"}, {"a.JPEG", "\xFF\xD8\xFF"}, {"a.bmp", "BM"}, {"a.ppm", "P6"}};
    for (const auto& [name, magic] : formats) {
        CliResult r = cli(std::string("render -q --size 32x24 -o ") + name + " a.obj");
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_TRUE(folder.read(name).starts_with(magic)) << name;
    }
    EXPECT_TRUE(outputsIn().empty());
}

TEST_F(CliFaults, RenderErrorsNameTheSourceNotScratchPaths) {
    folder.write("huge.obj", "v 1e308 1e308 1e308\nv -1e308 0 0\nv 0 1 0\nf 1 2 3\n");
    CliResult overflow = cli("render -q huge.obj");
    EXPECT_EQ(overflow.status, 1);
    EXPECT_THAT(overflow.err, HasSubstr("a number to be written to the scene converted from huge.obj is too large"));
    EXPECT_THAT(overflow.err, Not(HasSubstr("/marlquin-")));

    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    CliResult r = cli("render -q -t 0 --size 32x24 a.obj");  // no Trimap.mcr anywhere
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("POV-Ray could not render the scene converted from a.obj:"));
    EXPECT_THAT(r.err, Not(HasSubstr("/marlquin-")));
}

// A small file system of its own mounted in the test folder, so that the disk really fills up.
TEST_F(CliFaults, RenderOntoAFullDiskKeepsTheEarlierPictureAndSaysWhy) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    fs::create_directories(folder.file("full"));
    if (::mount("tmpfs", folder.file("full").c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    folder.write("a.obj", kTriangle);
    folder.write("full/a.bmp", "a good picture");
    CliResult r = cli("render -q -y --size 200x200 -o full/a.bmp a.obj");
    const std::string kept = folder.read("full/a.bmp");
    const std::size_t entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.file("full")), {}));
    ::umount(folder.file("full").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("full/a.bmp: No space left on device"));
    EXPECT_EQ(kept, "a good picture");
    EXPECT_EQ(entries, 1u) << "nothing is left beside it";
}

}  // namespace
}  // namespace marlquin::testing
