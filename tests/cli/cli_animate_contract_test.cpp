// marlquin-cli animate seen from the programs it starts: stand-ins for POV-Ray and sbatch
// (STAND_IN_BIN) record the frames asked of them, so that the printed commands, the reruns after
// a change and the waited Slurm job are judged by what gets rendered, not by the words used; and
// the refusals, the folder written without -o, and the programs started with no signal blocked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "tests/cli/cli_process.h"
#include "tests/support/sequences.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The words, each quoted, each after a blank.
std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line.append(" ").append(shellQuoted(word));
    return line;
}

class AnimateContract : public ::testing::Test {
protected:
    // The environment of a command: the stand-ins first on PATH (after the folder bin/, for a
    // test's own), recording what they render.
    std::string environment() const {
        return "PATH=" + shellQuoted(folder.file("bin") + ":" + STAND_IN_BIN + ":" + std::getenv("PATH")) +
               " STAND_IN_POVRAY_LOG=" + shellQuoted(folder.file("povray.log")) + " STAND_IN_SBATCH_LOG=" + shellQuoted(folder.file("sbatch.log"));
    }
    CliResult animate(const std::string& arguments, const std::string& more = {}) {
        return runCli(folder, "animate " + arguments, environment() + " " + more);
    }
    // Each frame rendered since the last call, as often as it was.
    std::multiset<int> framesRendered() {
        std::multiset<int> frames;
        std::istringstream log(folder.read("povray.log"));
        for (std::string word; log >> word;)
            if (word == "frame" && log >> word) frames.insert(std::stoi(word));
        fs::remove(folder.file("povray.log"));
        return frames;
    }
    void writeProgram(const std::string& name, const std::string& text) const {
        fs::create_directories(folder.file("bin"));
        folder.write("bin/" + name, text);
        fs::permissions(folder.file("bin/" + name), fs::perms::owner_all);
    }
    static std::multiset<int> framesFrom(int first, int last) {
        std::multiset<int> frames;
        for (int k = first; k <= last; ++k) frames.insert(k);
        return frames;
    }

    TempFolder folder;
};

// --farm print's commands, each run by a shell of its own in another folder.
TEST_F(AnimateContract, PrintedCommandsRenderEveryFrameOnceFromAnOddFolder) {
    const std::string frames = joined(writeMovingCube(folder, {.frames = 4}));
    for (const char* out : {"Bob's renders", "cost $5 and $HOME"}) {
        SCOPED_TRACE(out);
        const CliResult printed = animate("--farm print --size 16x12 -o " + shellQuoted(out) + frames);
        ASSERT_EQ(printed.status, 0) << printed.err;
        std::istringstream lines(printed.out);
        std::string said;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) said += std::to_string(std::system(("cd / && " + environment() + " sh -c " + shellQuoted(line) + " >/dev/null 2>&1").c_str()));
        EXPECT_EQ(framesRendered(), framesFrom(1, 4)) << printed.out;
        for (int k = 1; k <= 4; ++k) EXPECT_TRUE(fs::is_regular_file(folder.file(std::string(out) + "/walk_" + std::to_string(k) + ".png"))) << k;
    }
}

class Reruns : public AnimateContract {
protected:
    void SetUp() override {
        frames = joined(writeMovingCube(folder, {.frames = 3}));
        const CliResult first = animate("--render --size 16x12" + frames);
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(framesRendered(), framesFrom(1, 3));
    }
    std::string frames;
};

TEST_F(Reruns, AnotherSizeRendersEveryFrameAgain) {
    const CliResult again = animate("--render --size 20x16 -y" + frames);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(framesRendered(), framesFrom(1, 3));
    const CliResult same = animate("--render --size 20x16 -y" + frames);
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(framesRendered(), std::multiset<int>{});
}

TEST_F(Reruns, AVideoIsMadeOfFramesRenderedAlreadyAndAgainWhenOlderThanThem) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    const CliResult added = animate("--render --size 16x12 --video walk.gif" + frames);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(framesRendered(), std::multiset<int>{});
    ASSERT_TRUE(folder.read("walk.gif").starts_with("GIF8")) << added.out;

    // A picture rendered again elsewhere (by a printed command) is newer than the video.
    const auto made = fs::last_write_time(folder.file("walk.gif"));
    fs::remove(folder.file("walk_2.png"));
    const CliResult printed = animate("--farm print --size 16x12" + frames);
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::istringstream lines(printed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        ASSERT_EQ(std::system((environment() + " sh -c " + shellQuoted(line) + " >/dev/null 2>&1").c_str()), 0) << line;
    }
    ASSERT_EQ(framesRendered(), std::multiset<int>{2});
    ASSERT_GT(fs::last_write_time(folder.file("walk_2.png")), made);
    const CliResult older = animate("--render --size 16x12 --video walk.gif" + frames);
    ASSERT_EQ(older.status, 0) << older.err;
    EXPECT_EQ(framesRendered(), std::multiset<int>{});
    EXPECT_GT(fs::last_write_time(folder.file("walk.gif")), made) << "the video is older than a picture";
}

// Every second frame of seven, frame 5 missing and held: rendered once, then a rerun asks nothing
// and renders nothing; the printed commands of another folder render the same numbers.
TEST_F(AnimateContract, EverySecondFrameWithAGapRendersOnceAndResumes) {
    std::vector<std::string> names = writeMovingCube(folder, {.frames = 7});
    std::erase(names, "walk_5.obj");
    const std::string frames = joined(names);
    const CliResult first = animate("--render --step 2 --allow-gaps --size 16x12" + frames);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(framesRendered(), (std::multiset<int>{1, 3, 5, 7}));
    EXPECT_THAT(first.out, HasSubstr("(4 of 4 frames rendered)"));
    for (const char* none : {"walk_2.png", "walk_4.png", "walk_6.png"}) EXPECT_FALSE(folder.exists(none)) << none;
    const CliResult again = animate("--render --step 2 --allow-gaps --size 16x12" + frames + " </dev/null");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(framesRendered(), std::multiset<int>{});
    EXPECT_THAT(again.out, HasSubstr("every frame of"));

    const CliResult printed = animate("--farm print -j 2 --step 2 --allow-gaps --size 16x12 -o printed" + frames);
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::istringstream lines(printed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        ASSERT_EQ(std::system(("cd / && " + environment() + " sh -c " + shellQuoted(line) + " >/dev/null 2>&1").c_str()), 0) << line;
    }
    EXPECT_EQ(framesRendered(), (std::multiset<int>{1, 3, 5, 7})) << printed.out;
}

// Every array task ends well, but the cluster ran only some: no video of the frames there.
TEST_F(AnimateContract, AWaitedJobWithoutAPictureNamesItAndMakesNoVideo) {
    const std::string frames = joined(writeMovingCube(folder, {.frames = 4}));
    const CliResult result = animate("--farm slurm --wait --frames-per-task 2 --size 16x12 --video walk.mp4" + frames, "STAND_IN_SBATCH_SKIP=1");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, ::testing::ContainsRegex("\\b3\\b"));
    EXPECT_THAT(result.err, ::testing::ContainsRegex("\\b4\\b"));
    EXPECT_FALSE(folder.exists("walk.mp4"));
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(::testing::StartsWith("walk.mp4"))) << "a partial video";
}

// A POV-Ray that never ends is stopped at the time limit, and the error names the option that
// gives it more.
TEST_F(AnimateContract, ATimeOutNamesTheOptionThatRaisesIt) {
    const std::string frames = joined(writeMovingCube(folder, {.frames = 2}));
    writeProgram("povray", "#!/bin/sh\nexec sleep 1000\n");
    const CliResult result = animate("--render --time-limit 1 --size 16x12" + frames);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("did not finish"));
    EXPECT_THAT(result.err, HasSubstr("Give it more seconds with --time-limit."));
}

// The uvPOV dialects are for POV-Rays that render nowhere here: refused before anything is written.
TEST_F(AnimateContract, RefusesToRenderTheUvPovDialects) {
    const std::string frames = joined(writeMovingCube(folder, {.frames = 2}));
    for (const char* dialect : {"-t 1", "-t 2"})
        for (const char* rendering : {"--render", "--farm print", "--farm slurm", "--farm slurm --wait"}) {
            const std::string arguments = std::string(dialect) + " " + rendering;
            const CliResult result = animate(arguments + frames);
            EXPECT_EQ(result.status, 2) << arguments;
            EXPECT_THAT(result.err, HasSubstr("-t 4")) << arguments;
            EXPECT_EQ(result.out, "") << arguments;
        }
    EXPECT_FALSE(folder.exists("walk.pov"));
    EXPECT_FALSE(folder.exists("walk_frames"));
    EXPECT_FALSE(folder.exists("povray.log"));
    EXPECT_FALSE(folder.exists("sbatch.log"));
}

// Without -o the animation's files go beside the first frame, the one numbered lowest, wherever
// the command runs.
TEST_F(AnimateContract, WritesBesideTheFirstFrameWithoutAnOutputFolder) {
    fs::create_directories(folder.file("run here"));
    fs::create_directories(folder.file("first frames"));
    fs::create_directories(folder.file("later"));
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 3});
    fs::rename(folder.file(names[0]), folder.file("first frames/" + names[0]));
    for (const std::string& name : {names[1], names[2]}) fs::rename(folder.file(name), folder.file("later/" + name));
    // Its output and errors land in the folder it runs in.
    const CliResult result = runCli(folder, "animate --render --size 16x12 -q ../later/walk_3.obj '../first frames/walk_1.obj' ../later/walk_2.obj",
                                    "cd 'run here' && " + environment());
    ASSERT_EQ(result.status, 0) << folder.read("run here/stderr.txt");
    for (const char* file : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_3.inc", "walk_1.png", "walk_3.png"})
        EXPECT_TRUE(folder.exists(std::string("first frames/") + file)) << file;
    for (const auto& entry : fs::directory_iterator(folder.file("run here")))
        EXPECT_THAT(entry.path().filename().string(), ::testing::AnyOf("stdout.txt", "stderr.txt"));
    for (const auto& entry : fs::directory_iterator(folder.file("later"))) EXPECT_EQ(entry.path().extension(), ".obj") << entry.path();
}

// A program that tells its blocked signals, then ends itself with SIGTERM; should that not end
// it, it says so. The shell reads its own status itself: while it waits for a program it starts,
// it blocks signals of its own.
std::string signalReporter(const std::string& record) {
    return "#!/bin/sh\nwhile read -r line; do case $line in SigBlk*) echo \"$line\" > " + shellQuoted(record) +
           ";; esac; done < /proc/self/status\nkill -TERM $$\necho survived >> " + shellQuoted(record) + "\nexit 0\n";
}

TEST_F(AnimateContract, StartsPovRayFfmpegAndSbatchWithNoSignalBlocked) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    const std::string frames = joined(writeMovingCube(folder, {.frames = 2}));
    const std::pair<const char*, std::string> runs[] = {
        {"povray", "animate --render --size 16x12 --force" + frames},
        {"povray", "render walk_1.obj -o still.png --size 16x12"},
        {"ffmpeg", "animate --render --size 16x12 --video walk.mp4 -y" + frames},
        {"sbatch", "animate --farm slurm --size 16x12 --force" + frames},
    };
    for (const auto& [program, arguments] : runs) {
        SCOPED_TRACE(arguments);
        const std::string record = folder.file(std::string(program) + ".record");
        writeProgram(program, signalReporter(record));
        const CliResult result = runCli(folder, arguments, environment());
        EXPECT_NE(result.status, 0) << "the program ended on SIGTERM, which is a failure";
        EXPECT_EQ(folder.read(std::string(program) + ".record"), "SigBlk:\t0000000000000000\n");
        fs::remove(folder.file("bin/" + std::string(program)));
        fs::remove(record);
    }
}

}  // namespace
}  // namespace marlquin::testing
