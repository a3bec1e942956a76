// An animation rendered by POV-Ray 3.7: `povray NAME.ini` alone renders every frame, in order,
// with the camera holding still, and the frames rendered on this machine by -j are the same; so
// are every other frame of a sequence with a gap, the frame before the gap shown through it, and
// the video holds a picture for each number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/animation.h"
#include "core/farm.h"
#include "core/video.h"
#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

namespace fs = std::filesystem;
using testing::JobFixture;
using testing::Picture;
using testing::Rgb;
using testing::TempFolder;

// Twelve frames make the numbers two digits wide, so the first picture is walk_01.png and the
// include of the seventh frame is walk_07.inc. The names written out in the tests below rest on
// this.
constexpr int kWidth = 96, kHeight = 72, kFrames = 12;

// A pixel passes one of these three tests at most: red needs more than 120 where the other two
// need less than 80, and blue needs green below 120 where green needs it above. Background and
// dark, shaded edges pass none.
bool isRed(const Rgb& p) { return p.red > 120 && p.green < 60 && p.blue < 60; }
bool isBlue(const Rgb& p) { return p.blue > 120 && p.red < 80 && p.green < 120; }
bool isGreen(const Rgb& p) { return p.green > 120 && p.red < 80 && p.blue < 100; }

// The extents start inside out, so the first pixel found sets all four. When nothing is found,
// count stays 0 and top lies below bottom, so callers check count before they use the rest.
struct Found {
    int count = 0;
    double x = 0;  // the mean column
    int top = kHeight, bottom = -1, left = kWidth, right = -1;
};

// Scans the whole picture once, adding up the columns in x and turning the sum into a mean at the
// end. With no match the division is left out and x stays 0.
template <class Test>
Found find(const Picture& picture, Test test) {
    Found found;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (test(picture.at(x, y))) {
                ++found.count;
                found.x += x;
                found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
                found.left = std::min(found.left, x), found.right = std::max(found.right, x);
            }
    if (found.count > 0) found.x /= found.count;
    return found;
}

class AnimationRender : public ::testing::Test, public JobFixture {
protected:
    // Leaves the scene, INI and includes in the folder but no pictures, so each test starts with
    // all twelve frames still to render. A skip or a failed assertion here keeps the test's body
    // from running.
    void SetUp() override {
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed";
        run.MeshType = 4;
        run.View = CameraView::Front;  // the moving cube passes above the marker
        std::vector<std::string> paths;
        for (const std::string& name : testing::writeMovingCube(folder, {.frames = kFrames})) paths.push_back(folder.file(name));
        FrameOrder order = orderFrames(paths);
        animation.emplace(folder.path(), "walk", std::move(order.frames));
        ASSERT_EQ(Animate(job, *animation, {.jobs = 4, .width = kWidth, .height = kHeight}), RunOutcome::Done);
    }
    // Reads the pictures from disk at each call, frame k at index k - 1. The tests render over the
    // same file names several times, so they keep the returned copy to compare with the next
    // rendering.
    std::vector<Picture> pictures() const {
        std::vector<Picture> all;
        for (int k = 1; k <= kFrames; ++k) all.push_back(testing::decodePng(folder.read(animation->pictureName(k))));
        return all;
    }

    TempFolder folder;
    // Optional because the animation can only be built in SetUp, once the frames are written and
    // ordered.
    std::optional<Animation> animation;
};

TEST_F(AnimationRender, PovRayRendersEveryFrameFromTheIniAlone) {
    std::string log;
    // No option is passed besides the INI, so the size, the frame range and the output name all
    // have to come from walk.ini.
    const platform::ProcessRun povray = platform::runProcess(
        {platform::findProgram("povray"), {"walk.ini"}, folder.path(), std::chrono::minutes(3), [&](std::string_view line) {
             log.append(line).append("\n");
         }});
    // Only the last 3000 characters of the log are shown. The size is compared first because the
    // subtraction is unsigned and would wrap round for a shorter log.
    ASSERT_TRUE(povray.end.succeeded()) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    const std::vector<Picture> all = pictures();
    const Picture& first = all.front();
    ASSERT_EQ(first.width, kWidth) << "walk_01.png is missing or no PNG";
    const Found marker = find(first, isRed);
    ASSERT_GT(marker.count, 20) << "the marker is not in the picture";
    // Below any possible mean column, so that the first frame passes the check that the cube moved
    // right.
    double previous = -1;
    for (int k = 1; k <= kFrames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const Picture& picture = all[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(picture.width, kWidth);
        // The camera holds still: the marker's pixels, and a margin about them, are the same.
        for (int y = std::max(0, marker.top - 2); y <= std::min(kHeight - 1, marker.bottom + 2); ++y)
            for (int x = std::max(0, marker.left - 2); x <= std::min(kWidth - 1, marker.right + 2); ++x)
                ASSERT_EQ(picture.at(x, y), first.at(x, y)) << "at " << x << "," << y;
        // Each picture shows its own frame: the moving cube further right than in the one
        // before, in its own frame's material (green in frame 5 alone), and whole.
        const Found blue = find(picture, isBlue), green = find(picture, isGreen);
        // Frame 5 is measured by its green pixels and the others by their blue ones; the next line
        // makes sure that the other colour is wholly absent.
        const Found& cube = k == 5 ? green : blue;
        EXPECT_EQ((k == 5 ? blue : green).count, 0);
        ASSERT_GT(cube.count, 10);
        EXPECT_GT(cube.x, previous);
        // A cube cut off by the picture's edge would have pixels in column 0 or column 95, so
        // staying clear of both shows it whole.
        EXPECT_GT(cube.left, 0);
        EXPECT_LT(cube.right, kWidth - 1);
        // Rows count downwards, so the cube's lowest row must have a smaller number than the
        // marker's highest.
        EXPECT_LT(cube.bottom, marker.top) << "the moving cube passes above the marker";
        previous = cube.x;
    }
    // Every picture has just been rendered, so without forcing there is nothing left to do.
    EXPECT_TRUE(framesToRender(*animation, false).empty());

    // This machine's farm, three frames at once, renders what POV-Ray renders from the INI.
    for (int k = 1; k <= kFrames; ++k) fs::remove(animation->picturePath(k));
    // Removing the pictures puts all twelve frames back on the list; the farm would otherwise be
    // given an empty one.
    ASSERT_EQ(framesToRender(*animation, false).size(), std::size_t{kFrames});
    LocalFarm farm({.jobs = 3, .width = kWidth, .height = kHeight});
    const FarmResult result = farm.render(job, *animation, framesToRender(*animation, false));
    ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message;
    const std::vector<Picture> again = pictures();
    for (int k = 1; k <= kFrames; ++k)
        EXPECT_TRUE(again[static_cast<std::size_t>(k - 1)].pixels == all[static_cast<std::size_t>(k - 1)].pixels) << "frame " << k;
    // The farm counts progress in thousandths of a frame, so twelve finished frames read 12000 of
    // 12000.
    EXPECT_EQ(ui.progress.back(), (std::pair<int32_t, int32_t>{kFrames * 1000, kFrames * 1000}));
    EXPECT_TRUE(framesToRender(*animation, false).empty());
    // Passing true lists every frame though its picture is up to date. The rendering below needs
    // that, as the pictures from the slices are still there.
    EXPECT_EQ(framesToRender(*animation, true).size(), std::size_t{kFrames});

    // One POV-Ray a frame renders the same pixels as the slices.
    LocalFarm frameEach({.jobs = 3, .width = kWidth, .height = kHeight, .sliced = false});
    ASSERT_EQ(frameEach.render(job, *animation, framesToRender(*animation, true)).outcome, FarmOutcome::Rendered);
    const std::vector<Picture> alone = pictures();
    for (int k = 1; k <= kFrames; ++k)
        EXPECT_TRUE(alone[static_cast<std::size_t>(k - 1)].pixels == again[static_cast<std::size_t>(k - 1)].pixels) << "frame " << k;
}

// Returns an empty string on success and otherwise the end of POV-Ray's log, so a caller that
// compares the result with "" gets the log in its failure message.
std::string povrayLogIn(const std::string& folder) {
    std::string log;
    const platform::ProcessRun povray = platform::runProcess(
        {platform::findProgram("povray"), {"walk.ini"}, folder, std::chrono::minutes(3), [&](std::string_view line) {
             log.append(line).append("\n");
         }});
    if (povray.end.succeeded()) return {};
    return "povray walk.ini failed:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

// Every second frame of the twelve, frame 7 missing: 1, 3, 5, 7 (frame 5 held, the green one), 9, 11.
TEST_F(AnimationRender, EverySecondFrameWithAGapRendersTheFrameBeforeThroughIt) {
    // The sources are those SetUp wrote, with the one at index 6 left out.
    std::vector<std::string> paths;
    for (int k = 1; k <= kFrames; ++k)
        if (k != 7) paths.push_back(animation->frames()[static_cast<std::size_t>(k - 1)].source);
    // Step 2 from frame 1 asks for 7, which is not given. Without allowGaps this would be a
    // problem instead of a sequence.
    FrameOrder order = orderFrames(paths, {.step = 2, .allowGaps = true});
    ASSERT_EQ(order.problem, "");
    // A folder of its own keeps these files apart from the ones SetUp made under the same name.
    // The step is given again here because the five frames 1, 3, 5, 9 and 11 have to stand for six
    // numbers.
    const Animation stepped(folder.file("stepped"), "walk", std::move(order.frames), 2);
    ASSERT_EQ(Animate(job, stepped, {.jobs = 4, .width = kWidth, .height = kHeight}), RunOutcome::Done);
    const std::vector<int32_t> numbers{1, 3, 5, 7, 9, 11};
    ASSERT_EQ(stepped.numbers(), numbers);
    // Nothing is rendered yet, and the held number 7 is listed like the others since it gets a
    // picture of its own.
    ASSERT_EQ(framesToRender(stepped, false), numbers);

    ASSERT_EQ(povrayLogIn(stepped.folder()), "");
    auto picturesOf = [&] {
        std::vector<Picture> all;
        for (int32_t k : numbers) all.push_back(testing::decodePng(folder.read("stepped/" + stepped.pictureName(k))));
        return all;
    };
    const std::vector<Picture> fromIni = picturesOf();
    // The even numbers must leave no picture, though their OBJ files were among those given.
    for (int k : {2, 4, 6, 8, 10, 12}) EXPECT_FALSE(folder.exists("stepped/" + stepped.pictureName(k))) << k;
    double previous = -1;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(numbers[i]));
        ASSERT_EQ(fromIni[i].width, kWidth);
        const bool green = numbers[i] == 5 || numbers[i] == 7;
        const Found cube = find(fromIni[i], green ? isGreen : isBlue);
        ASSERT_GT(cube.count, 10);
        EXPECT_EQ(find(fromIni[i], green ? isBlue : isGreen).count, 0);
        // Number 7 is at index 3 and is compared with index 2, which is number 5. The cube stands
        // still there, so the check for movement is left out for it and resumes at 9.
        if (numbers[i] == 7) EXPECT_TRUE(fromIni[i].pixels == fromIni[i - 1].pixels) << "frame 7 is not frame 5 held";
        else EXPECT_GT(cube.x, previous);
        previous = cube.x;
    }
    EXPECT_TRUE(framesToRender(stepped, false).empty());

    // This machine's farm, in slices and one POV-Ray a frame, renders the same pixels.
    for (const bool sliced : {true, false}) {
        SCOPED_TRACE(sliced ? "sliced" : "one a frame");
        LocalFarm farm({.jobs = 2, .width = kWidth, .height = kHeight, .sliced = sliced});
        // The pictures from the INI are up to date, so the list has to be forced for the farm to
        // render over them.
        const FarmResult result = farm.render(job, stepped, framesToRender(stepped, true));
        ASSERT_EQ(result.outcome, FarmOutcome::Rendered) << result.message;
        const std::vector<Picture> again = picturesOf();
        for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_TRUE(again[i].pixels == fromIni[i].pixels) << "frame " << numbers[i];
        // Six numbers at a thousand each: the held frame counts as a full one.
        EXPECT_EQ(ui.progress.back(), (std::pair<int32_t, int32_t>{6000, 6000}));
    }

    // The video: a picture for each number, in order, the fourth the held green one.
    if (platform::findProgram("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    const VideoResult video = assembleVideo(stepped, {folder.file("stepped/walk.mp4"), 6});
    ASSERT_EQ(video.outcome, VideoOutcome::Made) << video.message;
    // Goes one past the six pictures expected, to show that the video ends there.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("the video's picture " + std::to_string(i));
        const std::string still = folder.file("still.png");
        // The select filter counts pictures from 0. The comma in it is escaped because a bare one
        // would end the filter.
        const platform::ProcessRun ffmpeg = platform::runProcess(
            {platform::findProgram("ffmpeg"),
             {"-v", "error", "-y", "-i", folder.file("stepped/walk.mp4"), "-vf", "select=eq(n\\," + std::to_string(i) + ")", "-frames:v", "1", still},
             folder.path(), std::chrono::minutes(1), [](std::string_view) {}});
        ASSERT_TRUE(ffmpeg.end.succeeded());
        // ffmpeg also succeeds when no picture matches, so the missing file is what tells. This
        // relies on still.png being removed at the end of each earlier pass.
        if (i == 6) {
            EXPECT_FALSE(folder.exists("still.png")) << "the video holds more than six pictures";
            break;
        }
        const Picture picture = testing::decodePng(folder.read("still.png"));
        // Indexes 2 and 3 are the numbers 5 and 7. The pictures are judged by colour here, not
        // pixel by pixel against the PNGs.
        const bool green = i == 2 || i == 3;
        EXPECT_GT(find(picture, green ? isGreen : isBlue).count, 10);
        EXPECT_EQ(find(picture, green ? isBlue : isGreen).count, 0);
        fs::remove(still);
    }
}

// A frame whose include POV-Ray cannot parse ends the rendering with POV-Ray's own error for it.
TEST_F(AnimationRender, AFrameThatFailsSaysWhichAndWhy) {
    // Overwritten after SetUp has converted the frames, so only POV-Ray meets the broken text. The
    // sequence starts at 1, which makes position 7 frame 7 as well.
    folder.write("walk_frames/walk_07.inc", "mesh2 { broken");
    LocalFarm farm({.jobs = 2, .width = kWidth, .height = kHeight});
    const FarmResult result = farm.render(job, *animation, framesToRender(*animation, false));
    ASSERT_EQ(result.outcome, FarmOutcome::Failed);
    EXPECT_THAT(result.message, ::testing::HasSubstr("frame 7 of"));
    // The failed frame must leave no picture behind that a later run could take for a finished
    // one.
    EXPECT_FALSE(folder.exists("walk_07.png"));
}

}  // namespace
}  // namespace marlquin
