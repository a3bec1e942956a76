// marlquin-cli animate as a user runs it: its refusals, the job list it prints for other queues,
// a render and its video run again, what it says without ffmpeg or sbatch, and an interrupted
// render.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/support/processes.h"
#include "tests/support/sequences.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each name gets a leading space, so the result can be joined straight onto options: "-t 3" plus
// the names walk_1.obj and walk_2.obj gives "-t 3 walk_1.obj walk_2.obj". Names go in unquoted, so
// they must hold no space and no character the shell treats specially.
std::string frameArguments(const std::vector<std::string>& names) {
    std::string arguments;
    for (const std::string& name : names) arguments += " " + name;
    return arguments;
}

// A folder holding these programs of the system, and nothing else, for a PATH without the others.
std::string binWith(const TempFolder& folder, const std::vector<std::string>& programs) {
    // create_directories accepts a folder that is there already, where create_directory_symlink or
    // create_symlink would not accept an existing name.
    fs::create_directories(folder.file("bin"));
    for (const std::string& program : programs)
        for (const char* place : {"/usr/bin/", "/bin/"})
            if (fs::exists(place + program)) {
                // The link goes to the first place that has the program. A program found in
                // neither place is passed over in silence, and shows only when something tries to
                // run it.
                fs::create_symlink(place + program, folder.file("bin/" + program));
                // Where /bin and /usr/bin are the same folder, both places hold the program, and a
                // second create_symlink under the same name would throw.
                break;
            }
    // The path of the folder is returned so that a caller can make it the whole PATH. Callers may
    // add scripts of their own to it afterwards.
    return folder.file("bin");
}

TEST(CliAnimate, RefusesWhatMakesNoAnimationWithTwo) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 3}));
    const std::pair<std::string, std::string> cases[] = {
        {"walk_1.obj", "error: an animation needs two frames or more. A sequence needs two or more OBJ files"},
        {"walk_1.obj walk_3.obj", "error: frame 2 is missing between walk_1.obj and walk_3.obj."},
        {"walk_1.obj walk_3.obj", "--allow-gaps renders it all the same, the frame before a gap held through it."},
        {"--step 2 walk_1.obj walk_2.obj walk_3.obj walk_7.obj", "error: frame 5 is missing between walk_3.obj and walk_7.obj."},
        {"--step 3" + frames, "error: --step 3 leaves one frame of the sequence; an animation needs two frames or more"},
        {"--frames 2-3 --step 2" + frames, "error: --frames 2-3 --step 2 leaves one frame of the sequence"},
        {"--frames 5-9" + frames, "error: --frames 5-9 leaves no frame of the sequence"},
        {"--step 0" + frames, "--step"},
        {"walk_1.obj scene.mtl", "error: scene.mtl has no frame number at the end of its name."},
        {"-t 3" + frames, "error: animate writes the mesh dialects 0, 1, 2 and 4 (-t)"},
        {"-t 1 --render" + frames, "error: the dialects 1 and 2 are for the unofficial uv-mapping POV-Rays"},
        {"--video walk.mp4" + frames, "error: --video makes the video of the frames rendered"},
        {"--farm print --video walk.mp4" + frames, "error: --video makes the video of the frames rendered"},
        {"--render --video walk.avi" + frames, "error: walk.avi: ffmpeg makes .mp4, .webm and .gif videos here"},
        {"--wait" + frames, "error: --wait waits for a Slurm job"},
        {"--render --farm print" + frames, "error: --render renders on this machine and --farm elsewhere"},
        {"--frames-per-task 2 --farm print" + frames, "error: --frames-per-task is for --farm slurm"},
        {"--name 'my walk'" + frames, "error: --name my walk: only ASCII letters, digits and \"_-.+\""},
        {"--size 0x10" + frames, "error: --size takes WIDTHxHEIGHT"},
        {"--farm cloud" + frames, "--farm"},
    };
    for (const auto& [arguments, message] : cases) {
        const CliResult result = runCli(folder, "animate " + arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_THAT(result.err, HasSubstr(message)) << arguments;
    }
    EXPECT_FALSE(folder.exists("walk.pov"));
    EXPECT_FALSE(folder.exists("walk_frames"));
}

// One command a line on standard output, which a shell runs as it stands, in any order: a slice
// of consecutive frames each, with the threads it may take.
TEST(CliAnimate, PrintsOnePovRayCommandPerFrameForAnyQueue) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 3}));
    const CliResult result = runCli(folder, "animate --farm print --size 48x36 -o 'out dir'" + frames);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("wrote: out dir/walk.pov"));
    std::istringstream lines(result.out);
    std::vector<std::string> commands;
    for (std::string line; std::getline(lines, line);) commands.push_back(line);
    const std::string cd = "cd '" + folder.file("out dir") + "' && ";
    ASSERT_EQ(commands, (std::vector<std::string>{cd + "povray walk.ini +SF1 +EF1 +WT1", cd + "povray walk.ini +SF2 +EF2 +WT1",
                                                  cd + "povray walk.ini +SF3 +EF3 +WT1"}));
    for (auto command = commands.rbegin(); command != commands.rend(); ++command)
        ASSERT_EQ(std::system((*command + " >/dev/null 2>&1").c_str()), 0) << *command;
    for (const char* picture : {"out dir/walk_1.png", "out dir/walk_2.png", "out dir/walk_3.png"})
        EXPECT_THAT(folder.read(picture), StartsWith("\x89PNG")) << picture;
    const CliResult again = runCli(folder, "animate --farm print --size 48x36 -o 'out dir'" + frames);
    EXPECT_EQ(again.out, "") << "every frame is rendered already";
    // Two at once of six frames: two slices of three, half the threads each.
    const std::string six = frameArguments(writeMovingCube(folder, {.frames = 6}));
    const CliResult sliced = runCli(folder, "animate --farm print --force -j 2 --threads 8 -o sliced" + six);
    ASSERT_EQ(sliced.status, 0) << sliced.err;
    const std::string into = "cd " + folder.file("sliced") + " && povray walk.ini ";
    EXPECT_EQ(sliced.out, into + "+SF1 +EF3 +WT4\n" + into + "+SF4 +EF6 +WT4\n");
}

TEST(CliAnimate, RendersAndMakesAVideoThenRunsAgainWithNothingToDo) {
    TempFolder folder;
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 4}));
    const std::string command = "animate --render -j 2 --size 48x36 --video walk.gif" + frames;
    const CliResult result = runCli(folder, command);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("wrote: ./walk_1.png to walk_4.png (4 of 4 frames rendered)\nwrote: walk.gif\n"));
    ASSERT_THAT(folder.read("walk.gif"), StartsWith("GIF89a"));
    const auto made = fs::last_write_time(folder.file("walk.gif"));
    const auto picture = fs::last_write_time(folder.file("walk_2.png"));

    const CliResult again = runCli(folder, command);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("every frame of ./walk.pov is rendered already"));
    EXPECT_EQ(fs::last_write_time(folder.file("walk.gif")), made);
    EXPECT_EQ(fs::last_write_time(folder.file("walk_2.png")), picture);

    // A frame changed: only it is converted and rendered again, and the video made again. Its
    // include, the picture and the video are the animation's own: they are replaced without a
    // question, also without -y and a terminal to ask on.
    folder.write("walk_3.obj", folder.read("walk_3.obj") + "v 0.1 0.1 0.1\nf 1 2 17\n");
    const CliResult changed = runCli(folder, command);
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_THAT(changed.out, HasSubstr("3 of 4 frames up to date, 1 converted\nwrote: ./walk_frames/walk_3.inc (1 frame)\n"));
    EXPECT_THAT(changed.out, ::testing::Not(HasSubstr("wrote: ./walk.pov")));
    EXPECT_THAT(changed.out, HasSubstr("wrote: ./walk_3.png (1 of 4 frames rendered)"));
    EXPECT_EQ(fs::last_write_time(folder.file("walk_2.png")), picture);
    EXPECT_NE(fs::last_write_time(folder.file("walk.gif")), made);
}

// On a terminal the overwrite question is asked for files the animation did not write, and one
// yes covers the files after it.
TEST(CliAnimate, AsksOnATerminalOnceForTheFilesThatWouldChange) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 3}));
    ASSERT_EQ(runCli(folder, "animate" + frames).status, 0);
    for (const char* name : {"walk_1.obj", "walk_3.obj"}) folder.write(name, folder.read(name) + "v 0.1 0.1 0.1\nf 1 2 17\n");
    for (const char* name : {"walk_frames/walk_1.inc", "walk_frames/walk_3.inc"}) folder.write(name, "// the user's own\n");
    const std::string before = folder.read("walk_frames/walk_3.inc");
    const CliResult result = runCliOnATerminal(folder, "animate" + frames, "y\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '?'), 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("walk_frames/walk_1.inc\" already exists. Overwrite files? [y/N]"));
    EXPECT_NE(folder.read("walk_frames/walk_3.inc"), before);
}

TEST(CliAnimate, SaysHowToInstallWhatIsMissing) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    // With this folder as the whole PATH, povray is found but ffmpeg and sbatch are not, even on a
    // machine that has them.
    const std::string path = "PATH=" + binWith(folder, {"povray", "sh"});
    const CliResult video = runCli(folder, "animate --render --size 32x24 --video walk.mp4" + frames, path);
    EXPECT_EQ(video.status, 1);
    EXPECT_THAT(video.err, HasSubstr("ffmpeg is not installed, so no video was made; the frames stay in ."));
    EXPECT_THAT(video.err, HasSubstr("sudo apt install ffmpeg"));
    // The missing video costs the run its success but not the frames, which can still be made into
    // a video later.
    EXPECT_TRUE(folder.exists("walk_1.png") && folder.exists("walk_2.png"));
    EXPECT_FALSE(folder.exists("walk.mp4"));

    // The run above has already rendered both frames in this folder, so --force is needed to give
    // the job something to do.
    const CliResult slurm = runCli(folder, "animate --farm slurm --force --size 32x24" + frames, path);
    EXPECT_EQ(slurm.status, 1);
    EXPECT_THAT(slurm.err, HasSubstr("there is no program \"sbatch\" on PATH"));

    // An sbatch that refuses the job: its reason is told.
    folder.write("bin/sbatch", "#!/bin/sh\necho 'sbatch: error: Batch job submission failed: Invalid partition name specified' >&2\nexit 1\n");
    // The script is written as plain text and needs its execute bit before a search of PATH will
    // run it.
    fs::permissions(folder.file("bin/sbatch"), fs::perms::owner_all);
    const CliResult refused = runCli(folder, "animate --farm slurm --force --size 32x24" + frames, path);
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("sbatch refused the job (ended with status 1):\nsbatch: error: Batch job submission failed: Invalid partition"));
    // The job script stays in the folder after the refusal, so it can be corrected and submitted
    // by hand.
    EXPECT_THAT(folder.read("walk.sbatch"), StartsWith("#!/bin/bash\n"));
}

// Each POV-Ray renders a slice of consecutive frames with its share of the threads: -j of them
// sharing --threads, a slice each, or without -j two one-threaded ones for each thread, two
// slices each, the longer first.
TEST(CliAnimate, RendersSlicesOfFramesWithTheirShareOfTheThreads) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 12}));
    binWith(folder, {"sh"});
    // One write a line, so that the lines of POV-Rays at once do not mix.
    folder.write("bin/povray", "#!/bin/sh\nline=\nfor a; do case $a in +SF*|+EF*|+WT*) line=\"$line$a \";; esac; done\n"
                               "printf '%s\\n' \"$line\" >> \"$CALLS\"\nexec /usr/bin/povray \"$@\"\n");
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    const std::string environment = "PATH=" + folder.file("bin") + " CALLS=" + folder.file("calls.txt");
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"-j 3 --threads 6", {"+WT2 +SF1 +EF4 ", "+WT2 +SF5 +EF8 ", "+WT2 +SF9 +EF12 "}},
        {"--threads 2", {"+WT1 +SF1 +EF2 ", "+WT1 +SF10 +EF10 ", "+WT1 +SF11 +EF11 ", "+WT1 +SF12 +EF12 ", "+WT1 +SF3 +EF4 ",
                         "+WT1 +SF5 +EF6 ", "+WT1 +SF7 +EF8 ", "+WT1 +SF9 +EF9 "}},
    };
    for (const auto& [arguments, calls] : cases) {
        fs::remove(folder.file("calls.txt"));
        const CliResult result = runCli(folder, "animate --render --force -y --size 32x24 " + arguments + frames, environment);
        ASSERT_EQ(result.status, 0) << arguments << result.err;
        std::istringstream lines(folder.read("calls.txt"));
        std::vector<std::string> made;
        for (std::string line; std::getline(lines, line);) made.push_back(line);
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, calls) << arguments;
        for (int k = 1; k <= 12; ++k) EXPECT_THAT(folder.read("walk_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".png"), StartsWith("\x89PNG")) << k;
    }
}

// What a run again says: only the files it wrote, how many frames were up to date, scattered
// frames as a list (shortened in the middle past ten), one frame alone not as a range.
TEST(CliAnimate, ToldOnlyWhatItWrote) {
    TempFolder folder;
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 14});
    const std::string frames = frameArguments(names);
    ASSERT_EQ(runCli(folder, "animate" + frames).status, 0);
    auto change = [&](std::initializer_list<int> which) {
        for (int k : which) folder.write("walk_" + std::to_string(k) + ".obj", folder.read("walk_" + std::to_string(k) + ".obj") + "v 0.1 0.1 0.1\nf 1 2 17\n");
    };
    const struct {
        std::initializer_list<int> changed;
        std::string told;
    } cases[] = {
        {{}, "14 of 14 frames up to date, 0 converted\n"},
        {{7}, "13 of 14 frames up to date, 1 converted\nwrote: ./walk_frames/walk_07.inc (1 frame)\n"},
        {{2, 5, 11}, "11 of 14 frames up to date, 3 converted\nwrote: ./walk_frames/walk_02.inc, walk_05.inc and walk_11.inc (3 frames)\n"},
        {{1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14},
         "2 of 14 frames up to date, 12 converted\nwrote: ./walk_frames/walk_01.inc, walk_02.inc, walk_03.inc, walk_05.inc, "
         "walk_06.inc, 3 more, walk_11.inc, walk_12.inc, walk_13.inc and walk_14.inc (12 frames)\n"},
    };
    for (const auto& c : cases) {
        change(c.changed);
        const CliResult result = runCli(folder, "animate" + frames);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.told);
    }
}

// Runs again after each kind of change ask nothing about the animation's own files and end well.
TEST(CliAnimate, RunsAgainWithoutQuestionsAfterEachKindOfChange) {
    TempFolder folder;
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 4}));
    const std::string command = "animate --render --video walk.gif";
    ASSERT_EQ(runCli(folder, command + " --size 32x24" + frames).status, 0);
    const std::pair<std::string, std::function<void()>> changes[] = {
        {"another size, forced", [] {}},
        {"a frame edited", [&] { folder.write("walk_2.obj", folder.read("walk_2.obj") + "v 0.1 0.1 0.1\nf 1 2 17\n"); }},
        {"pictures deleted", [&] {
             for (const char* picture : {"walk_1.png", "walk_3.png", "walk_4.png"}) fs::remove(folder.file(picture));
         }},
    };
    for (const auto& [change, make] : changes) {
        make();
        const std::string options = change == "another size, forced" ? " --size 40x30 --force" : " --size 40x30";
        const CliResult result = runCli(folder, command + options + frames);
        EXPECT_EQ(result.status, 0) << change << result.err;
        EXPECT_THAT(result.err, ::testing::Not(HasSubstr("exists"))) << change;
        EXPECT_THAT(result.out, HasSubstr("wrote: walk.gif")) << change;
    }
}

// A stand-in program in the folder's bin/, with the system's sh and the tools named.
void standIn(const TempFolder& folder, const std::string& program, const std::string& script,
             const std::vector<std::string>& tools = {"sh", "cat", "sleep", "kill"}) {
    binWith(folder, tools);
    folder.write("bin/" + program, "#!/bin/sh\n" + script);
    fs::permissions(folder.file("bin/" + program), fs::perms::owner_all);
}

// A folder whose name a command line or a job script would split, or that sbatch reads by rules
// of its own: refused before anything is written, naming the folder.
TEST(CliAnimate, RefusesFoldersThatNoCommandLineCanHold) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    standIn(folder, "sbatch", "echo 42\n");
    const std::string path = "PATH=" + folder.file("bin");
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--farm print -o 'a\nrm -rf x'", "has a line break or another control character in its name"},
        {"--farm slurm -o 'a\nrm -rf x'", "has a line break or another control character in its name"},
        {"--farm slurm -o 'a\\b'", "has a backslash in its name, which sbatch cannot take in a log path"},
    };
    for (const auto& c : cases) {
        const CliResult result = runCli(folder, "animate " + c.arguments + frames, path);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
    EXPECT_FALSE(folder.exists("a\nrm -rf x"));
    EXPECT_FALSE(folder.exists("a\\b"));
    // A backslash is no trouble for a printed command, which the shell reads.
    const CliResult printed = runCli(folder, "animate --farm print -o 'a\\b'" + frames, path);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_THAT(printed.out, HasSubstr("cd '" + folder.file("a\\b") + "' && povray walk.ini"));
}

// What sbatch answers, as sbatch itself or a site's wrapper of it says it.
TEST(CliAnimate, TellsWhatSbatchAnswered) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    const struct {
        std::string sbatch;
        int status;
        std::string said;
    } cases[] = {
        {"echo 'Submitted batch job 4242'\n", 0, "submitted: Slurm job 4242, 2 frames"},
        {"echo '4243;marlquin'\n", 0, "submitted: Slurm job 4243, 2 frames"},
        {"exit 0\n", 1, "sbatch ended well but printed no job id, so whether the job was submitted cannot be told (squeue --me "
                        "lists your jobs); it said nothing"},
        {"echo 'sbatch: error: Batch job submission failed: Invalid account' >&2\nexit 1\n", 1,
         "sbatch refused the job (ended with status 1):\nsbatch: error: Batch job submission failed: Invalid account"},
        {"kill -9 $$\n", 1, "sbatch refused the job (ended on signal 9 (Killed)) and printed nothing"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder.file("bin"));
        standIn(folder, "sbatch", c.sbatch);
        const CliResult result = runCli(folder, "animate --farm slurm --force -y --size 32x24" + frames, "PATH=" + folder.file("bin"));
        EXPECT_EQ(result.status, c.status) << c.sbatch << result.err;
        EXPECT_THAT(result.out + result.err, HasSubstr(c.said)) << c.sbatch;
    }
}

// A picture, a video or an include at the name of one of the frames' sources is refused, as
// convert refuses it; a picture the animation did not render is asked about.
TEST(CliAnimate, NeverWritesOverAFrameOrAForeignPicture) {
    TempFolder folder;
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 2});
    for (const std::string& name : names) fs::copy_file(folder.file(name), folder.file("walk_" + name.substr(5, 1) + ".png"));
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--render walk_1.png walk_2.png", "error: the output ./walk_1.png is the source ./walk_1.png"},
        {"-o out -y out/walk_frames/walk_1.inc out/walk_frames/walk_2.inc",
         "the output out/walk_frames/walk_1.inc is the source out/walk_frames/walk_1.inc"},
        {"--render --video walk_3.mp4 walk_1.obj walk_2.obj walk_3.mp4", "error: the output walk_3.mp4 is the source ./walk_3.mp4"},
    };
    fs::create_directories(folder.file("out/walk_frames"));
    for (const std::string& name : names) fs::copy_file(folder.file(name), folder.file("out/walk_frames/walk_" + name.substr(5, 1) + ".inc"));
    fs::copy_file(folder.file("walk_2.obj"), folder.file("walk_3.mp4"));
    for (const auto& c : cases) {
        const std::string before = folder.read("out/walk_frames/walk_1.inc") + folder.read("walk_1.png") + folder.read("walk_3.mp4");
        const CliResult result = runCli(folder, "animate --size 32x24 " + c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments;
        EXPECT_EQ(folder.read("out/walk_frames/walk_1.inc") + folder.read("walk_1.png") + folder.read("walk_3.mp4"), before) << c.arguments;
    }
    // The user's own picture at a frame's picture name: asked about, and kept without -y.
    fs::remove(folder.file("walk_1.png"));
    folder.write("walk_2.png", "the user's picture");
    const CliResult foreign = runCli(folder, "animate --render --size 32x24 walk_1.obj walk_2.obj");
    EXPECT_EQ(foreign.status, 3) << foreign.err;
    EXPECT_THAT(foreign.err, HasSubstr("walk_2.png exists; use -y to overwrite it"));
    EXPECT_EQ(folder.read("walk_2.png"), "the user's picture");
}

// ffmpeg's word is not taken alone: a full disk while it writes the trailer ends it well, and a
// quota's file-size limit ends it on a signal; the earlier video stays. A name that no video may
// take is refused before anything is rendered.
TEST(CliAnimate, ChecksTheVideoAndItsName) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    ASSERT_EQ(runCli(folder, "animate --render --size 32x24" + frames).status, 0);
    folder.write("walk.mp4", "the earlier video");
    const std::string povray = "PATH=" + folder.file("bin") + ":/usr/bin";
    const struct {
        std::string ffmpeg, message;
    } cases[] = {
        {"for a; do out=$a; done; echo partial > \"$out\"\n"
         "echo '[out#0/mp4 @ 0x1] Error writing trailer of walk.mp4: No space left on device' >&2\nexit 0\n",
         "ffmpeg could not make the video walk.mp4: it ended with status 0:\n[out#0/mp4 @ 0x1] Error writing trailer"},
        {"for a; do out=$a; done; echo partial > \"$out\"\nkill -XFSZ $$\n",
         "ffmpeg could not make the video walk.mp4: it ended on signal 25 (File size limit exceeded) and printed nothing"},
        {"exit 0\n", "ffmpeg ended well but wrote no video into walk.mp4"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder.file("bin"));
        standIn(folder, "ffmpeg", c.ffmpeg);
        const CliResult result = runCli(folder, "animate --render -y --size 32x24 --video walk.mp4" + frames, povray);
        EXPECT_EQ(result.status, 1) << c.ffmpeg;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.ffmpeg;
        EXPECT_THAT(result.out, ::testing::Not(HasSubstr("wrote: walk.mp4")));
        EXPECT_EQ(folder.read("walk.mp4"), "the earlier video");
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".part"))) << c.ffmpeg;
    }
    fs::remove(folder.file("walk.mp4"));
    fs::create_symlink("/dev/null", folder.file("null.mp4"));
    fs::create_directory(folder.file("folder.mp4"));
    ASSERT_EQ(::mkfifo(folder.file("pipe.mp4").c_str(), 0600), 0);
    for (const char* video : {"null.mp4", "folder.mp4", "pipe.mp4"}) {
        const CliResult result = runCli(folder, std::string("animate --render -y --size 32x24 --video ") + video + frames);
        EXPECT_EQ(result.status, 1) << video;
        EXPECT_THAT(result.err, HasSubstr(std::string("error: the video cannot be written to ") + video)) << video;
    }
    EXPECT_TRUE(fs::is_symlink(folder.file("null.mp4")));
}

// A pipe that takes the video's name while ffmpeg runs is left as it is, as every output refuses
// one: the video is not written through it, nor put in its place.
TEST(CliAnimate, LeavesAPipeThatTookTheVideosNameMeanwhile) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    ASSERT_EQ(runCli(folder, "animate --render --size 32x24" + frames).status, 0);
    standIn(folder, "ffmpeg", "for a; do out=$a; done; echo video > \"$out\"\nmkfifo clip.mp4\nexit 0\n");
    const CliResult result =
        runCli(folder, "animate --render -y --size 32x24 --video clip.mp4" + frames, "PATH=" + folder.file("bin") + ":/usr/bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("error: the video cannot be written to clip.mp4: it is a pipe, a device or a socket, not a regular file"));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("wrote: clip.mp4")));
    EXPECT_EQ(fs::status(folder.file("clip.mp4")).type(), fs::file_type::fifo);
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".part")));
}

// Resume goes by what each include was made from, not by times: a second sequence of the same
// name, older than the first (as an archive or cp -p leaves it), is converted all the same.
TEST(CliAnimate, ResumesByWhatEachIncludeWasMadeFrom) {
    TempFolder folder;
    fs::create_directories(folder.file("run"));
    fs::create_directories(folder.file("jump"));
    TempFolder runFrames, jumpFrames;
    const std::vector<std::string> names = writeMovingCube(runFrames, {.frames = 3});
    writeMovingCube(jumpFrames, {.frames = 3, .special = 2});
    for (const std::string& name : names) {
        fs::copy_file(runFrames.file(name), folder.file("run/" + name));
        fs::copy_file(jumpFrames.file(name), folder.file("jump/" + name));
        fs::last_write_time(folder.file("jump/" + name), fs::last_write_time(folder.file("run/" + name)) - std::chrono::hours(24));
    }
    for (const char* mtl : {"run/scene.mtl", "jump/scene.mtl"}) fs::copy_file(runFrames.file("scene.mtl"), folder.file(mtl));
    ASSERT_EQ(runCli(folder, "animate -o out run/walk_1.obj run/walk_2.obj run/walk_3.obj").status, 0);
    const CliResult second = runCli(folder, "animate -o out jump/walk_1.obj jump/walk_2.obj jump/walk_3.obj");
    ASSERT_EQ(second.status, 0) << second.err;
    // Frame 2 of the second sequence has the special material; the first's frame 2 had not.
    EXPECT_THAT(folder.read("out/walk_frames/walk_2.inc"), HasSubstr("special"));
    EXPECT_THAT(folder.read("out/walk_frames/walk_3.inc"), ::testing::Not(HasSubstr("special")));
}

// What POV-Ray did when it wrote no picture is told, also when it said nothing.
TEST(CliAnimate, SaysWhatPovRayDidWhenThereIsNoPicture) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 2}));
    const std::pair<std::string, std::string> cases[] = {
        {"exit 0\n", "error: POV-Ray wrote no picture for frame 1 of ./walk.pov, though it ended without an error (it printed nothing)"},
        {"kill -SEGV $$\n", "error: POV-Ray ended on signal 11 (Segmentation fault) while rendering frame 1 of ./walk.pov (it printed nothing)"},
    };
    for (const auto& [povray, message] : cases) {
        fs::remove_all(folder.file("bin"));
        standIn(folder, "povray", povray);
        const CliResult result = runCli(folder, "animate --render --size 32x24" + frames, "PATH=" + folder.file("bin"));
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(message));
    }
}

// The parameter is the number of the signal sent to the running command.
class InterruptedAnimation : public ::testing::TestWithParam<int> {};

// POV-Ray renders the first slice, frames 1 and 2, and stands still on the second, where the
// signal comes once the first slice's pictures are in place.
TEST_P(InterruptedAnimation, EndsPovRayAndKeepsOnlyTheFinishedPictures) {
    TempFolder folder;
    const std::string frames = frameArguments(writeMovingCube(folder, {.frames = 4}));
    fs::create_directory(folder.file("tmp"));
    binWith(folder, {"sh", "sleep"});
    folder.write("bin/povray", "#!/bin/sh\ncase \" $* \" in *\" +SF3 \"*) while [ ! -e walk_2.png ]; do sleep 0.05; done\n"
                               "echo $$ > \"$POVRAY_PID\"; exec sleep 60;; esac\nexec /usr/bin/povray \"$@\"\n");
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    pid_t cli = startCli(folder, {"animate", "--render", "-q", "-j", "2", "--size", "32x24", "walk_1.obj", "walk_2.obj", "walk_3.obj", "walk_4.obj"},
                         {"PATH=" + folder.file("bin"), "TMPDIR=" + folder.file("tmp"), "POVRAY_PID=" + folder.file("povray.pid")});
    ASSERT_GT(cli, 0);
    const pid_t povray = awaitPidFile(folder.file("povray.pid"), 60s);
    ::kill(cli, GetParam());
    const int status = awaitCli(cli);
    ASSERT_GT(povray, 0) << "the third frame was never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    const bool ended = awaitProcessEnd(povray);
    EXPECT_TRUE(ended) << "POV-Ray renders on";
    if (!ended) ::kill(povray, SIGKILL);
    EXPECT_THAT(folder.read("walk_1.png"), StartsWith("\x89PNG"));
    EXPECT_THAT(folder.read("walk_2.png"), StartsWith("\x89PNG"));
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        if (entry.path().extension() == ".obj") continue;
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::Not(::testing::AnyOf(StartsWith("walk_3"), StartsWith("walk_4"), HasSubstr("part"))));
    }
    EXPECT_TRUE(fs::is_empty(folder.file("tmp"))) << "scratch folders are left";
}

// sigabbrev_np gives INT, TERM and HUP, which name the three runs. Test names may hold only
// letters, digits and underscores, which these do.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedAnimation, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace marlquin::testing
