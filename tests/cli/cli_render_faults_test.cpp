// marlquin-cli render: the picture's place is checked before POV-Ray starts, POV-Ray never
// outlives the command, its errors name the user's files, and a model in a folder POV-Ray cannot
// be given keeps its textures.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/support/picture.h"
#include "tests/support/processes.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// POV-Ray stands in as a script of the test's, found on PATH; the scratch folders go to tmp/.
class CliRender : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder.file("bin"));
        fs::create_directory(folder.file("tmp"));
        folder.write("a.obj", kTriangle);
    }
    void fakePovRay(const std::string& script) {
        folder.write("bin/povray", "#!/bin/sh\n" + script + "\n");
        fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    }
    std::string environment() const {
        return "PATH=" + folder.file("bin") + ":/usr/bin:/bin TMPDIR=" + folder.file("tmp");
    }
    CliResult cli(const std::string& arguments) { return runCli(folder, arguments, environment()); }

    TempFolder folder;
};

struct BadPicturePlace {
    const char* output;
    const char* says;
    int status;  // 2: -o names a folder that cannot be made
};

// Nothing is converted or rendered for a picture that could not be put in its place.
TEST_F(CliRender, APictureThatCannotBeWrittenIsRefusedBeforePovRayStarts) {
    fakePovRay("touch '" + folder.file("started") + "'; exit 1");
    folder.write("file", "");
    fs::create_symlink("/dev/null", folder.file("null.png"));
    const BadPicturePlace cases[] = {
        {"missing/deeper/", "error: -o missing/deeper/: the folder missing above it does not exist", 2},
        {"missing/deeper/a.png", "error: -o missing/deeper: the folder missing above it does not exist", 2},
        {"file/a.png", "error: -o file: this is not a folder", 2},
        {"null.png", "null.png: cannot write: it is a pipe, a device or a socket, not a regular file", 1},
    };
    for (const BadPicturePlace& c : cases) {
        SCOPED_TRACE(c.output);
        CliResult r = cli(std::string("render -y -o ") + c.output + " a.obj");
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_FALSE(folder.exists("started"));
        EXPECT_FALSE(folder.exists("missing"));
    }
    EXPECT_EQ(fs::read_symlink(folder.file("null.png")), "/dev/null");
    EXPECT_TRUE(namesIn(folder.file("tmp")).empty());
}

// POV-Ray names the scratch folder's files as it was given them; the user never saw those.
TEST_F(CliRender, AFailureQuotingALineOfTheGeneratedSceneNamesTheSource) {
    fakePovRay(
        "echo \"File 'a.pov' line 101: Parse Error: Expected 'object or directive', undeclared identifier 'x' found "
        "instead\" >&2\n"
        "echo \"File 'a.inc' line 7: Parse Error: No matching } in 'mesh2'\" >&2\n"
        "echo 'Fatal error in parser: Cannot parse input.' >&2\nexit 1");
    CliResult r = cli("render -y a.obj");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("POV-Ray could not render the scene converted from a.obj:\n"));
    EXPECT_THAT(r.err, HasSubstr("the scene converted from a.obj, line 101: Parse Error: Expected"));
    EXPECT_THAT(r.err, HasSubstr("the mesh include converted from a.obj, line 7: Parse Error: No matching }"));
    EXPECT_THAT(r.err, Not(HasSubstr("File 'a.")));

    // Beside the source, the files are there to look at, under their own names.
    CliResult beside = cli("render -y --beside a.obj");
    EXPECT_THAT(beside.err, HasSubstr("File 'a.pov' line 101"));
}

// POV-Ray cannot be stopped by a command killed outright, so it stops by itself; the scratch
// folders that command left are removed at the next start, those of running commands kept.
TEST_F(CliRender, AKilledRenderLeavesNoPovRayRunningAndItsFoldersGoAtTheNextStart) {
    fakePovRay("echo $$ > \"$POVRAY_PID\"\nexec sleep 60");
    pid_t command = startCli(folder, {"render", "-q", "a.obj"},
                             {"PATH=" + folder.file("bin") + ":/usr/bin:/bin", "TMPDIR=" + folder.file("tmp"),
                              "POVRAY_PID=" + folder.file("povray.pid")});
    ASSERT_GT(command, 0);
    const pid_t povray = awaitPidFile(folder.file("povray.pid"), 30s);
    ::kill(command, SIGKILL);
    awaitCli(command);
    ASSERT_GT(povray, 0) << "POV-Ray was never started";
    const bool ended = awaitProcessEnd(povray);
    EXPECT_TRUE(ended) << "POV-Ray renders on";
    if (!ended) ::kill(povray, SIGKILL);

    EXPECT_EQ(namesIn(folder.file("tmp")).size(), 2u) << "the killed command's preview and picture folders";
    const std::string running = "marlquin-preview-" + std::to_string(::getpid()) + "-a1B2c3";
    fs::create_directory(folder.file("tmp/" + running));
    EXPECT_EQ(cli("info a.obj").status, 0);
    EXPECT_EQ(namesIn(folder.file("tmp")), std::vector<std::string>{running});
}

// The TriMap dialect needs the macro file and the base image, which only the library folder holds.
TEST_F(CliRender, TheLibraryFolderIsWherePovRaysIncludesAreFound) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    fs::remove(folder.file("bin/povray"));
    fs::create_directory(folder.file("macros"));
    fs::copy_file(MARLQUIN_SOURCE_DIR "/examples/Trimap.mcr", folder.file("macros/Trimap.mcr"));
    fs::copy_file(MARLQUIN_TEST_DATA "/render/mask.tga", folder.file("macros/Marlquin.tga"));
    // POV-Ray ends its run before its messages are all printed now and then, on a busy machine.
    CliResult without;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((without = cli("render -y -t 0 --size 32x24 a.obj")).err.find("Cannot find file") != std::string::npos) break;
    EXPECT_EQ(without.status, 1);
    EXPECT_THAT(without.err, HasSubstr("Cannot find file 'Trimap.mcr'"));
    EXPECT_THAT(without.err, HasSubstr("Fatal error in parser"));
    CliResult with = cli("render -y -t 0 --size 32x24 --library macros a.obj");
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, "wrote: ./a.png\n");
    EXPECT_TRUE(folder.read("a.png").starts_with("\x89PNG"));
}

// POV-Ray 3.7 reads no letter outside ASCII, so no string of a scene elsewhere can name an image in
// "Modèles 3D/": render links it into its scratch folder under a plain name, and the picture is the
// one rendered from a plain folder. Where nothing stands in for it (convert -o), it is named.
TEST_F(CliRender, AModelInAFolderPovRayCannotBeGivenKeepsItsTexture) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    fs::remove(folder.file("bin/povray"));
    for (const char* model : {"plain", "Mod\xC3\xA8les 3D", "bare"}) {
        fs::create_directory(folder.file(model));
        for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
            fs::copy_file(std::string(MARLQUIN_SOURCE_DIR "/examples/") + name, folder.file(std::string(model) + "/" + name));
    }
    fs::remove(folder.file("bare/uvtest.png"));
    auto render = [&](const std::string& model) {
        CliResult r = cli("render -y --size 80x60 -o '" + model + ".png' '" + model + "/figure.obj'");
        EXPECT_EQ(r.status, 0) << model << r.err;
        EXPECT_EQ(r.err.empty(), model != "bare") << r.err;  // the bare one says its image is gone
        return decodePng(folder.read(model + ".png"));
    };
    const Picture plain = render("plain");
    const Picture unplain = render("Mod\xC3\xA8les 3D");
    const Picture untextured = render("bare");
    ASSERT_EQ(plain.pixels.size(), 80u * 60u);
    EXPECT_TRUE(plain.pixels == unplain.pixels);
    EXPECT_FALSE(plain.pixels == untextured.pixels) << "the texture shows";
    EXPECT_TRUE(namesIn(folder.file("tmp")).empty());

    fs::create_directory(folder.file("out"));
    CliResult elsewhere = cli("convert -y -o out 'Mod\xC3\xA8les 3D/figure.obj'");
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_THAT(elsewhere.err, HasSubstr("The image \"uvtest.png\" of the material \"Shirt\", seen from the scene's "
                                         "folder, has a double quote, a control character or a letter outside ASCII"));
    EXPECT_THAT(elsewhere.err, HasSubstr("the material shows its colour"));
}

}  // namespace
}  // namespace marlquin::testing
