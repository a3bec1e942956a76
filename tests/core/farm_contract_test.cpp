// What the farms render, seen from the programs they start: stand-ins for POV-Ray and sbatch (in
// STAND_IN_BIN) record every frame asked of them and every array task run, so that each frame
// must be rendered exactly once, by no more tasks than allowed, from folders of any name; the
// printed commands run through a real shell; Slurm's answers are read as clusters give them; and
// the video holds every frame, or nothing is left of it.
#include "core/farm.h"
#include "core/slurm_farm.h"
#include "core/video.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "core/animation.h"
#include "platform/process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Environment variables set for one test, put back as they were at its end.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
    }
    void set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string outputOf(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Folder names that the shell, sbatch and POV-Ray must each read as they stand.
const char* const kFolderNames[] = {"renders", "my renders", "Bob's renders", "cost $5 and $HOME", "100% \"done\""};

class FarmContract : public ::testing::Test, public JobFixture {
protected:
    FarmContract() {
        run.MeshType = 4;
        run.OverwriteAnswer = true;
        environment.set("PATH", std::string(STAND_IN_BIN) + ":" + std::getenv("PATH"));
        environment.set("STAND_IN_POVRAY_LOG", folder.file("povray.log"));
        environment.set("STAND_IN_SBATCH_LOG", folder.file("sbatch.log"));
    }

    // The moving cube's frames first to first + count - 1 (of them those chosen, the files of the
    // numbers missing left out), converted into the folder `out`.
    const Animation& animate(int count, int first = 1, const std::string& out = "renders", int width = 32, int height = 24,
                             const FrameChoice& choice = {}, const std::vector<int>& missing = {}) {
        std::vector<std::string> paths;
        for (const std::string& name : writeMovingCube(folder, {.frames = count, .first = first, .special = 0}))
            if (std::find(missing.begin(), missing.end(), std::stoi(name.substr(name.find('_') + 1))) == missing.end())
                paths.push_back(folder.file(name));
        FrameOrder order = orderFrames(paths, choice);
        EXPECT_EQ(order.problem, "");
        animation.emplace(folder.file(out), "walk", std::move(order.frames), choice.step);
        EXPECT_EQ(Animate(job, *animation, {.jobs = 4, .width = width, .height = height}), RunOutcome::Done)
            << ::testing::PrintToString(ui.texts());
        return *animation;
    }

    // Each frame the stand-in POV-Ray rendered, as often as it rendered it.
    std::multiset<int32_t> framesRendered() const {
        std::multiset<int32_t> frames;
        std::istringstream log(folder.read("povray.log"));
        for (std::string word; log >> word;)
            if (word == "frame" && log >> word) frames.insert(std::stoi(word));
        return frames;
    }
    // The frames each POV-Ray process rendered, by its process id.
    std::map<std::string, std::vector<int32_t>> framesByProcess() const {
        std::map<std::string, std::vector<int32_t>> processes;
        std::istringstream log(folder.read("povray.log"));
        for (std::string line; std::getline(log, line);) {
            std::istringstream words(line);
            std::string frame, number, process, id;
            if (words >> frame >> number >> process >> id && frame == "frame" && process == "process")
                processes[id].push_back(std::stoi(number));
        }
        return processes;
    }
    std::multiset<int32_t> everyFrameOnce() const {
        std::multiset<int32_t> frames;
        for (int32_t number : animation->numbers()) frames.insert(number);
        return frames;
    }
    int tasksRun() const {
        const std::string log = folder.read("sbatch.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
    bool everyPictureIsThere() const {
        for (int32_t number : animation->numbers())
            if (!folder.read(fs::relative(animation->picturePath(number), folder.path()).string()).starts_with("\x89PNG")) return false;
        return true;
    }
    // Every frame through the stand-in sbatch, polled often.
    FarmResult slurm(unsigned framesPerTask, bool wait, std::function<void(const std::string&)> onSubmitted = {}) {
        SlurmFarm::Settings settings;
        settings.framesPerTask = framesPerTask;
        settings.wait = wait;
        settings.pollInterval = std::chrono::milliseconds(10);
        if (onSubmitted) settings.onSubmitted = [onSubmitted](const std::string& id, std::size_t) { onSubmitted(id); };
        return SlurmFarm(settings).render(job, *animation, framesToRender(*animation, true));
    }

    // The printed commands, each run by a shell in another folder; what they printed.
    std::string runPrinted(const std::vector<int32_t>& frames, unsigned jobs = 1) {
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(PrintedFarm(out, jobs).render(job, *animation, frames).outcome, FarmOutcome::Listed);
        std::rewind(out);
        std::string said;
        char line[8192];
        while (std::fgets(line, sizeof line, out)) {
            std::string command(line);
            if (!command.empty() && command.back() == '\n') command.pop_back();
            if (command.empty()) continue;
            said += outputOf("cd / && sh -c " + shellQuoted(command) + " 2>&1");
        }
        std::fclose(out);
        return said;
    }

    TempFolder folder;
    Environment environment;
    std::optional<Animation> animation;
};

std::vector<int32_t> framesFrom(int32_t first, int32_t last, int32_t step = 1) {
    std::vector<int32_t> frames;
    for (int32_t k = first; k <= last; k += step) frames.push_back(k);
    return frames;
}

// The slices' lengths a frame apart at most, the longer first, so that every process asked for
// has one and none is left to end alone; a gap in the numbers ends a slice.
TEST(FrameSlices, AreOfLengthsAFrameApartTheLongerFirst) {
    struct SliceCase {
        std::vector<int32_t> frames;
        std::size_t slices;
        int32_t step;
        std::vector<FrameSlice> cut;
    };
    std::vector<FrameSlice> sixteen;
    for (int32_t k = 0, first = 1; k < 16; first += k < 8 ? 8 : 7, ++k) sixteen.push_back({first, first + (k < 8 ? 7 : 6)});
    std::vector<int32_t> holes = framesFrom(1, 10);
    std::erase(holes, 4);
    const SliceCase cases[] = {
        {framesFrom(1, 120), 16, 1, sixteen},
        {framesFrom(1, 12), 4, 1, {{1, 3}, {4, 6}, {7, 9}, {10, 12}}},
        {framesFrom(1, 7), 3, 1, {{1, 3}, {4, 5}, {6, 7}}},
        {framesFrom(1, 3), 8, 1, {{1, 1}, {2, 2}, {3, 3}}},
        {framesFrom(1, 19, 3), 3, 3, {{1, 7}, {10, 13}, {16, 19}}},
        {holes, 2, 1, {{1, 3}, {5, 8}, {9, 10}}},
        {{}, 4, 1, {}},
    };
    for (const SliceCase& c : cases) EXPECT_EQ(slicesOf(c.frames, c.slices, c.step), c.cut) << ::testing::PrintToString(c.frames) << " in " << c.slices;
}

struct TaskCase {
    int frames;
    int first;
    unsigned framesPerTask;  // 0: the default
    int mostTasks;
};

void PrintTo(const TaskCase& c, std::ostream* out) { *out << c.frames << " frames from " << c.first << ", " << c.framesPerTask << " a task"; }

class SlurmTasks : public FarmContract, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(SlurmTasks, RenderEveryFrameOnceInNoMoreTasksThanAllowed) {
    const TaskCase& c = GetParam();
    animate(c.frames, c.first);
    const FarmResult result = slurm(c.framesPerTask, true);
    ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message << "\n" << folder.read("renders/walk.sbatch");
    EXPECT_EQ(framesRendered(), everyFrameOnce());
    EXPECT_LE(tasksRun(), c.mostTasks);
    EXPECT_GE(tasksRun(), 1);
    EXPECT_TRUE(everyPictureIsThere());
    EXPECT_TRUE(framesToRender(*animation, false).empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, SlurmTasks,
                         ::testing::Values(TaskCase{150, 1, 0, 100}, TaskCase{250, 1, 0, 100}, TaskCase{5, 1, 2, 3},
                                           TaskCase{7, 10, 3, 3}, TaskCase{12, 0, 0, 12}));

// sbatch --parsable prints the job id, and on a federated cluster the cluster's name after it.
TEST_F(FarmContract, SlurmsAnswerIsTheJobIdBeforeAnyClusterName) {
    animate(3);
    for (const char* answer : {"1234;cluster", "1234"})
        for (bool wait : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (wait ? ", waiting" : ""));
            environment.set("STAND_IN_SBATCH_ANSWER", answer);
            std::vector<std::string> told;
            const FarmResult result = slurm(0, wait, [&](const std::string& id) { told.push_back(id); });
            EXPECT_EQ(result.outcome, wait ? FarmOutcome::Rendered : FarmOutcome::Submitted) << result.message;
            EXPECT_EQ(result.jobId, "1234");
            EXPECT_EQ(told, std::vector<std::string>{"1234"});
        }
}

// Every task ends well, but the cluster never ran one: the frames it held are named as missing.
TEST_F(FarmContract, AWaitedJobWithoutSomePicturesNamesThem) {
    animate(5);
    environment.set("STAND_IN_SBATCH_SKIP", "1");
    const FarmResult result = slurm(2, true);
    ASSERT_EQ(result.outcome, FarmOutcome::Failed);
    EXPECT_EQ(result.jobId, "1234");
    for (int32_t missing : {3, 4}) EXPECT_TRUE(std::regex_search(result.message, std::regex("\\b" + std::to_string(missing) + "\\b"))) << result.message;
    for (int32_t there : {1, 2, 5}) EXPECT_FALSE(std::regex_search(result.message, std::regex("(frames?|,) " + std::to_string(there) + "\\b"))) << result.message;
    EXPECT_EQ(framesToRender(*animation, false), (std::vector<int32_t>{3, 4}));
}

// Every third of 20 frames, frame 10 missing and held: 1, 4 ... 19, each rendered once by every
// farm, each POV-Ray process a slice of them three apart, no picture between them.
TEST_F(FarmContract, EveryFarmRendersEveryStepThNumberOnceAndAGapToo) {
    const std::multiset<int32_t> stepped{1, 4, 7, 10, 13, 16, 19};
    for (const char* farm : {"local", "local one a frame", "print", "slurm"}) {
        SCOPED_TRACE(farm);
        const std::string out = std::string("renders ") + farm;
        animate(20, 1, out, 32, 24, {.step = 3, .allowGaps = true}, {10});
        ASSERT_EQ(everyFrameOnce(), stepped);
        fs::remove(folder.file("povray.log"));
        const std::vector<int32_t> frames = framesToRender(*animation, false);
        FarmResult result;
        if (std::string_view(farm).starts_with("local"))
            result = LocalFarm({.jobs = 3, .sliced = std::string_view(farm) == "local"}).render(job, *animation, frames);
        else if (std::string_view(farm) == "print")
            result = {FarmOutcome::Rendered, runPrinted(frames, 3), {}};
        else
            result = slurm(2, true);
        ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message;
        EXPECT_EQ(framesRendered(), stepped);
        const auto processes = framesByProcess();
        EXPECT_EQ(processes.size(), std::string_view(farm) == "local one a frame" ? 7u : std::string_view(farm) == "slurm" ? 4u : 3u);
        for (const auto& [id, slice] : processes)
            for (std::size_t i = 1; i < slice.size(); ++i) EXPECT_EQ(slice[i], slice[i - 1] + 3) << ::testing::PrintToString(slice);
        EXPECT_TRUE(everyPictureIsThere());
        for (int k : {2, 3, 5, 20}) EXPECT_FALSE(fs::exists(animation->picturePath(k))) << k;
        EXPECT_TRUE(framesToRender(*animation, false).empty());
    }
}

// A Slurm job's video of every third frame, made on a node by the job that follows the frames'.
TEST_F(FarmContract, TheVideoJobOfEveryThirdFrameHoldsEachOnce) {
    if (platform::findProgram("ffmpeg").empty() || platform::findProgram("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    animate(20, 1, "renders", 32, 24, {.step = 3, .allowGaps = true}, {10});
    SlurmFarm::Settings settings;
    settings.video = VideoRequest{folder.file("walk.mp4"), 24};
    const FarmResult result = SlurmFarm(settings).render(job, *animation, framesToRender(*animation, false));
    ASSERT_EQ(result.outcome, FarmOutcome::Submitted) << result.message;
    EXPECT_EQ(outputOf("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
                       shellQuoted(folder.file("walk.mp4"))),
              "7\n")
        << folder.read("renders/walk_video.sbatch");
    EXPECT_EQ(outputOf("ls " + shellQuoted(SlurmFarm::tasksFolder(*animation)) + " | grep -v log"), "") << "a scratch folder is left";
}

class OddFolders : public FarmContract, public ::testing::WithParamInterface<const char*> {};

TEST_P(OddFolders, PrintedCommandsRenderEveryFrameOnceThroughAShell) {
    animate(4, 1, GetParam());
    const std::string said = runPrinted(framesToRender(*animation, false));
    EXPECT_EQ(framesRendered(), everyFrameOnce()) << said;
    EXPECT_TRUE(everyPictureIsThere());
}

TEST_P(OddFolders, SlurmTasksRenderEveryFrameOnce) {
    animate(5, 1, GetParam());
    const FarmResult result = slurm(2, true);
    EXPECT_EQ(outputOf("bash -n " + shellQuoted(SlurmFarm::scriptPath(*animation)) + " 2>&1 && echo fine"), "fine\n");
    ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message;
    EXPECT_EQ(framesRendered(), everyFrameOnce());
    EXPECT_TRUE(everyPictureIsThere());
}

// The same with POV-Ray itself, which reads the INI, the scene and the mesh includes there.
TEST_P(OddFolders, PovRayRendersThereFromThePrintedCommandsAndTheSlurmTasks) {
    const std::string povray = platform::findProgram("/usr/bin/povray");
    if (povray.empty()) GTEST_SKIP() << "POV-Ray is not installed";
    fs::create_directories(folder.file("bin"));
    fs::create_symlink(povray, folder.file("bin/povray"));
    environment.set("PATH", folder.file("bin") + ":" + STAND_IN_BIN + ":" + std::getenv("PATH"));
    animate(3, 1, GetParam(), 16, 12);
    const std::string said = runPrinted({1, 2});
    for (int32_t frame : {1, 2}) EXPECT_TRUE(fs::is_regular_file(animation->picturePath(frame))) << said;
    ASSERT_EQ(slurm(0, true).outcome, FarmOutcome::Rendered)
        << folder.read("renders/walk.sbatch");
    EXPECT_TRUE(everyPictureIsThere());
}

INSTANTIATE_TEST_SUITE_P(Names, OddFolders, ::testing::ValuesIn(kFolderNames), [](const ::testing::TestParamInfo<const char*>& param) {
    std::string name;
    for (const char* c = param.param; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// The frames of this machine's farm (through the stand-in POV-Ray) into a video.
class Video : public FarmContract {
protected:
    void SetUp() override {
        if (platform::findProgram("ffmpeg").empty() || platform::findProgram("ffprobe").empty())
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    }
    void renderHere() {
        const FarmResult result = LocalFarm({.jobs = 4}).render(job, *animation, framesToRender(*animation, false));
        ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message;
        ASSERT_TRUE(everyPictureIsThere());
    }
    int framesIn(const std::string& video) {
        const std::string counted = outputOf("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
                                        shellQuoted(video));
        return counted.empty() ? -1 : std::atoi(counted.c_str());
    }
};

TEST_F(Video, HoldsEveryFrameOfALongSequence) {
    for (const auto& [count, first] : {std::pair{12, 1}, std::pair{11, 95}, std::pair{10, 0}}) {
        SCOPED_TRACE(std::to_string(count) + " frames from " + std::to_string(first));
        const std::string out = "from_" + std::to_string(first);
        animate(count, first, out);
        renderHere();
        const VideoResult made = assembleVideo(*animation, {folder.file(out + ".mp4"), 24});
        ASSERT_EQ(made.outcome, VideoOutcome::Made) << made.message;
        EXPECT_EQ(framesIn(folder.file(out + ".mp4")), count);
    }
}

TEST_F(Video, AFailingFfmpegLeavesNothingBehind) {
    animate(3);
    renderHere();
    fs::create_directories(folder.file("bin"));
    // It writes the file it is given last, then fails.
    folder.write("bin/ffmpeg", "#!/bin/sh\nfor last; do :; done\necho half a video > \"$last\"\necho 'Conversion failed!' >&2\nexit 1\n");
    fs::permissions(folder.file("bin/ffmpeg"), fs::perms::owner_all);
    std::set<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) before.insert(entry.path().string());
    const VideoResult made = assembleVideo(*animation, {folder.file("walk.mp4"), 24, folder.file("bin/ffmpeg")});
    EXPECT_EQ(made.outcome, VideoOutcome::Failed);
    EXPECT_THAT(made.message, HasSubstr("Conversion failed!"));
    std::set<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) after.insert(entry.path().string());
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace marlquin::testing
