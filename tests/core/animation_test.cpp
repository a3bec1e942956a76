// Sequences of OBJ files as animations: their order, their name, the scene that holds all their
// frames, and runs again that redo only what is out of date.
#include "core/animation.h"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::JobFixture;
using testing::MovingCube;
using testing::TempFolder;
using testing::writeMovingCube;

// An empty problem means that the files make a sequence and ordered is compared; otherwise only
// the message counts.
struct OrderCase {
    std::vector<std::string> given;
    std::vector<std::string> ordered;  // when they make a sequence
    std::string problem;
};

TEST(FrameOrder, IsByTheNumberAtTheEndOfTheName) {
    // Numbers are compared by value, not as text: walk_10 follows walk_9, and walk_3 and walk_03
    // clash. The extension may be in capitals or absent. Names that differ before the number are
    // refused as two sequences when each has several files, as cam.* and walk* do, but left_1 and
    // lean_2, with one file each, pass as one.
    const OrderCase cases[] = {
        {{"walk_10.obj", "walk_2.obj", "walk_1.obj", "walk_3.obj", "walk_4.obj", "walk_5.obj", "walk_6.obj", "walk_7.obj",
          "walk_8.obj", "walk_9.obj"},
         {"walk_1.obj", "walk_2.obj", "walk_3.obj", "walk_4.obj", "walk_5.obj", "walk_6.obj", "walk_7.obj", "walk_8.obj",
          "walk_9.obj", "walk_10.obj"},
         ""},
        {{"d/run.0002.obj", "d/run.0001.obj"}, {"d/run.0001.obj", "d/run.0002.obj"}, ""},
        {{"f0.OBJ", "f1"}, {"f0.OBJ", "f1"}, ""},
        {{"x9/take7.obj", "x1/take6.obj"}, {"x1/take6.obj", "x9/take7.obj"}, ""},  // folders hold no numbers
        {{"walk_1.obj", "walk_3.obj", "walk_2.obj", "walk_5.obj"}, {}, "frame 4 is missing between walk_3.obj and walk_5.obj"},
        {{"walk_1.obj", "walk_9.obj"}, {}, "frames 2 to 8 are missing between walk_1.obj and walk_9.obj"},
        {{"walk_3.obj", "walk_03.obj", "walk_2.obj"}, {}, "walk_3.obj and walk_03.obj are both frame 3"},
        {{"walk_1.obj", "walk_1.obj"}, {}, "walk_1.obj and walk_1.obj are both frame 1"},
        {{"cam.0001.obj", "cam.0002.obj", "cam.0003.obj", "walk000001.obj", "walk000002.obj"},
         {},
         "the files hold two sequences: cam.* (3 files) and walk* (2 files); give the files of one"},
        {{"d/left_1.obj", "d/lean_2.obj"}, {"d/left_1.obj", "d/lean_2.obj"}, ""},  // one file a name: one sequence
        {{"walk_1.obj", "walk.obj"}, {}, "walk.obj has no frame number at the end of its name"},
        {{"walk_1.obj", "walk_2x.obj"}, {}, "walk_2x.obj has no frame number at the end of its name"},
        {{"walk_1.obj"}, {}, "an animation needs two frames or more"},
        {{}, {}, "an animation needs two frames or more"},
        {{"a_10000000.obj", "a_9999999.obj"}, {}, "the frame number of a_10000000.obj is larger than 9999999"},
    };
    for (const OrderCase& c : cases) {
        // The case with no files has no first name to show, so it gets a label of its own.
        SCOPED_TRACE(c.given.empty() ? std::string("none") : c.given.front());
        const FrameOrder order = orderFrames(c.given);
        EXPECT_EQ(order.problem, c.problem);
        // What order.frames holds beside a problem is not checked.
        if (!c.problem.empty()) continue;
        std::vector<std::string> ordered;
        for (const Frame& frame : order.frames) ordered.push_back(frame.source);
        EXPECT_EQ(ordered, c.ordered);
    }
    // Zero is a frame number like any other, and a sequence may start with it.
    const FrameOrder zeros = orderFrames({"walk_0000.obj", "walk_0001.obj"});
    EXPECT_EQ(zeros.frames.front().number, 0);
    EXPECT_EQ(zeros.frames.back().number, 1);
}

// Like OrderCase, but with a choice of range and step. The frames are compared by number, and
// chosen counts only when problem is empty.
struct ChoiceCase {
    std::vector<int> numbers;  // walk_N.obj given, in this order
    FrameChoice choice;
    std::vector<int32_t> chosen;  // when they make a sequence
    std::string problem;
};

TEST(FrameOrder, TakesTheFramesChosenAndRefusesAGapAmongThemUnlessAllowed) {
    // The step counts from the first frame chosen: from 2 to 9 by 3 gives 2, 5 and 8, as 11 is
    // past the end. A gap is named between the chosen neighbours, so 1, 2, 4, 5, 7 by 2 lacks 3
    // between walk_1 and walk_5, though 2 and 4 were given. A duplicate is refused even when the
    // range leaves it out, as the last case shows.
    const ChoiceCase cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, {.step = 2}, {1, 3, 5, 7}, ""},
        {{7, 6, 5, 4, 3, 2, 1}, {.step = 3}, {1, 4, 7}, ""},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {.first = 2, .last = 9, .step = 3}, {2, 5, 8}, ""},
        {{1, 2, 3, 5, 6, 7}, {.step = 2}, {1, 3, 5, 7}, ""},   // the gap is off the step's numbers
        {{1, 2, 3, 5, 6, 7}, {.first = 5}, {5, 6, 7}, ""},    // and outside the range chosen
        {{1, 2, 4, 5, 7}, {.step = 2}, {}, "frame 3 is missing between walk_1.obj and walk_5.obj"},
        {{1, 9, 11}, {.step = 2}, {}, "frames 3, 5 and 7 are missing between walk_1.obj and walk_9.obj"},
        {{1, 21}, {.step = 2}, {}, "frames 3, ... 19 are missing between walk_1.obj and walk_21.obj"},
        {{1, 2, 6}, {}, {}, "frames 3 to 5 are missing between walk_2.obj and walk_6.obj"},
        {{1, 2, 6}, {.allowGaps = true}, {1, 2, 6}, ""},
        {{1, 2, 4, 5, 7}, {.step = 2, .allowGaps = true}, {1, 5, 7}, ""},
        {{3, 4, 5}, {.first = 4, .last = 4}, {4}, ""},  // fewer than two: the caller says which option left them
        {{3, 4, 5}, {.first = 8, .last = 9}, {}, ""},
        {{3, 3, 5}, {.first = 5}, {}, "walk_3.obj and walk_3.obj are both frame 3"},
    };
    for (const ChoiceCase& c : cases) {
        std::vector<std::string> names;
        for (int number : c.numbers) names.push_back("walk_" + std::to_string(number) + ".obj");
        SCOPED_TRACE(::testing::PrintToString(c.numbers) + " step " + std::to_string(c.choice.step));
        const FrameOrder order = orderFrames(names, c.choice);
        EXPECT_EQ(order.problem, c.problem);
        // The gap flag must be set for exactly those problems that speak of missing frames. The
        // duplicate in the last case is a problem too but leaves it false, so a caller can tell
        // the two apart.
        EXPECT_EQ(order.gap, c.problem.find("missing") != std::string::npos);
        if (!c.problem.empty()) continue;
        std::vector<int32_t> chosen;
        for (const Frame& frame : order.frames) chosen.push_back(frame.number);
        EXPECT_EQ(chosen, c.chosen);
    }
}

// What an animation with a step and gaps renders: every step-th number, a gap showing the frame before it.
TEST(AnimationFiles, ShowTheFrameBeforeAGapThroughIt) {
    // Four files with step 2 run from 3 to 13, which makes six numbers; 7 and 9 have no file.
    const Animation animation("out", "walk", {{"walk_3.obj", 3}, {"walk_5.obj", 5}, {"walk_11.obj", 11}, {"walk_13.obj", 13}}, 2);
    EXPECT_EQ(animation.numbers(), (std::vector<int32_t>{3, 5, 7, 9, 11, 13}));
    // Pairs of a number and the frame shown for it. Both 7 and 9 fall back to 5, the last frame at
    // or before them, so a gap of several numbers holds one frame throughout.
    const std::pair<int32_t, int32_t> shown[] = {{3, 3}, {5, 5}, {7, 5}, {9, 5}, {11, 11}, {13, 13}};
    for (const auto& [number, frame] : shown) EXPECT_EQ(animation.frameShown(number).number, frame) << number;
    // The includes by position from the first, as wide as the last's.
    EXPECT_EQ(fs::path(animation.includePath(3)).filename(), "walk_01.inc");
    // The position is counted in numbers, not in files: 13 - 3 + 1 = 11, though this is the fourth
    // file. Its two digits are why the first include is walk_01 and not walk_1.
    EXPECT_EQ(fs::path(animation.includePath(13)).filename(), "walk_11.inc");
}

TEST(SequenceName, IsWhatTheFramesShareBeforeTheirNumbers) {
    // The whole number is taken off before the names are compared, then separators at the end of
    // the shared part are dropped: left_ and lean_ share "le". Where nothing is left, as with
    // 1.obj or "_-.", the name is "animation". A space becomes an underscore, and so does each
    // byte of a character outside ASCII, so the two bytes of one letter give two.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"walk_1.obj", "walk_2.obj"}, "walk"},
        {{"walk_10.obj", "walk_11.obj", "walk_12.obj"}, "walk"},  // not "walk_1"
        {{"d/run-01.obj", "d/run-02.obj"}, "run"},
        {{"run.0001.obj", "run.0002.obj"}, "run"},
        {{"Hero walk 1.obj", "Hero walk 2.obj"}, "Hero_walk"},
        {{"left_1.obj", "lean_2.obj"}, "le"},
        {{"1.obj", "2.obj"}, "animation"},
        {{"run_1.obj", "walk_2.obj"}, "animation"},
        {{"_-.1.obj", "_-.2.obj"}, "animation"},
        {{"f\xc3\xafgure_1.obj", "f\xc3\xafgure_2.obj"}, "f__gure"},
    };
    for (const auto& [names, expected] : cases) {
        const FrameOrder order = orderFrames(names);
        ASSERT_EQ(order.problem, "") << names.front();
        EXPECT_EQ(sequenceNameOf(order.frames), expected) << names.front();
        // A name derived from the files must also pass the check made on animation names, whatever
        // characters the files had.
        EXPECT_EQ(problemWithName(sequenceNameOf(order.frames)), "") << names.front();
    }
}

TEST(AnimationName, HoldsOnlyWhatPovRayTheShellAndFfmpegReadAsItIs) {
    for (const char* fine : {"walk", "Walk-2.take+3", "a", "_x"}) EXPECT_EQ(problemWithName(fine), "") << fine;
    // A quote or a backslash has a meaning inside a POV-Ray string, a percent sign in ffmpeg's
    // file patterns, a semicolon or a space in the shell, and a leading dash would read as an
    // option.
    for (const char* refused : {"", "my walk", "walk\"", "walk\\x", "walk/x", "walk%d", "w\xc3\xaflk", "-walk", ".walk", "walk;"})
        EXPECT_NE(problemWithName(refused), "") << refused;
    // Refused for its length alone, since the letter is allowed.
    EXPECT_NE(problemWithName(std::string(101, 'a')), "");
}

TEST(AnimationFiles, AreNamedAsPovRayNamesItsPictures) {
    // Numbers and positions differ in width here: pictures are padded to two digits for frame 10,
    // while three positions need only one digit.
    const Animation a("/anim", "walk", {{"/s/walk_8.obj", 8}, {"/s/walk_9.obj", 9}, {"/s/walk_10.obj", 10}});
    EXPECT_EQ(a.digits(), 2);
    EXPECT_EQ(a.scenePath(), "/anim/walk.pov");
    EXPECT_EQ(a.iniPath(), "/anim/walk.ini");
    // Includes go by the frame's position: POV-Ray's frame_number is not exact above a million.
    EXPECT_EQ(a.includePath(8), "/anim/walk_frames/walk_1.inc");
    // Position 10 - 8 + 1 = 3, written in one digit.
    EXPECT_EQ(a.includePath(10), "/anim/walk_frames/walk_3.inc");
    EXPECT_EQ(a.picturePath(10), "/anim/walk_10.png");
    const Animation one("anim", "w", {{"w0.obj", 0}, {"w1.obj", 1}});
    EXPECT_EQ(one.pictureName(0), "w_0.png");
}

// The lines of a 3.7 scene from its camera to its include: the camera, lights and background.
std::string viewOf(const std::string& scene, std::size_t from = 0) {
    // The search starts at from, so that in a scene with several cameras the caller can pick one
    // by passing the place of its case.
    const std::size_t start = scene.find("#declare MarlquinViewAspect", from);
    // A still scene's view ends at the include, while a view inside a #switch ends at the #break
    // of its case; the nearer one counts. A search that finds nothing gives npos, the largest
    // value, so the minimum then takes the other.
    const std::size_t end = std::min(scene.find("#include", start), scene.find("#break", start));
    return start == std::string::npos || end == std::string::npos ? std::string() : scene.substr(start, end - start);
}

class AnimateTest : public ::testing::Test, public JobFixture {
protected:
    // Dialect 4 is the one most tests here describe; a test of another sets MeshType itself before
    // it animates.
    AnimateTest() { run.MeshType = 4; }

    Animation animationOf(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(folder.file(name));
        FrameOrder order = orderFrames(paths);
        EXPECT_EQ(order.problem, "");
        // Taken in a statement of its own, before the frames are moved away. Inside the call
        // below, the order in which the arguments are evaluated would not be certain.
        std::string name = sequenceNameOf(order.frames);
        return Animation(folder.path(), std::move(name), std::move(order.frames));
    }
    // Builds the animation anew from the names each time. A second call in the same test is
    // therefore a run again over the files that the first one left in the folder.
    RunOutcome animate(const std::vector<std::string>& names, const AnimationOptions& options = {}) {
        return Animate(job, animationOf(names), options);
    }
    // Counts the messages with OK and Cancel buttons, which are the questions about overwriting.
    // Tests that care about one run alone clear ui.messages first.
    int questions() const {
        return static_cast<int>(std::count_if(ui.messages.begin(), ui.messages.end(), [](const auto& m) { return m.buttons == Buttons::OKCancel; }));
    }
    // Picks the reports out by how they start, as ui.texts() also holds other messages such as
    // "Cancelled by User".
    std::vector<std::string> errorReports() const {
        std::vector<std::string> reports;
        for (const std::string& text : ui.texts())
            if (text.starts_with("An unexpected error")) reports.push_back(text);
        return reports;
    }
    // The still scene of one OBJ file, converted beside it.
    std::string stillSceneOf(const std::string& name, const std::string& text) {
        folder.write(name + ".obj", text);
        // A separate job with its own ui, so that this conversion's settings and messages do not
        // mix with those of the animation under test.
        JobFixture still;
        still.run.MeshType = 4;
        still.run.CurrentAction = kConvertAction;
        EXPECT_EQ(Execute_Procedure(still.job, std::vector<std::string>{folder.file(name + ".obj")}), RunOutcome::Done);
        return folder.read(name + ".pov");
    }

    TempFolder folder;
};

TEST_F(AnimateTest, DeclaresEachMaterialOnceAndFramesAllTheFramesOnce) {
    // Frame 2 alone uses the material "special", so the shared materials have to be gathered from
    // all the frames and not just from the first.
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 3, .special = 2});
    ASSERT_EQ(animate(names), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    const std::string scene = folder.read("walk.pov");
    const std::string materials = folder.read("walk_materials.inc");
    for (const char* material : {"marker", "box", "special"}) {
        const std::string declaration = std::string("#declare walk_") + material + " = ";
        // The first and the last place found are the same only if the declaration occurs once, or
        // not at all; the next line rules out the latter.
        EXPECT_EQ(materials.find(declaration), materials.rfind(declaration)) << material;
        EXPECT_NE(materials.find(declaration), std::string::npos) << material;
        EXPECT_EQ(scene.find(declaration), std::string::npos) << material;
    }
    // Over three frames the clock is 0, 0.5 and 1, so clock * 2 + 0.5 is 0.5, 1.5 and 2.5, which
    // int cuts to 0, 1 and 2; adding 1 gives the positions 1 to 3. The half keeps a clock slightly
    // below its exact value from falling to the frame before.
    EXPECT_THAT(scene, HasSubstr("#include concat(\"walk_frames/walk_\", str(int(clock * 2 + 0.5) + 1, -1, 0), \".inc\")\r\n"
                                 "object { walk no_shadow }\r\n"));
    // Each frame's include declares its own mesh and extents under the animation's name, and
    // names the textures the frames share.
    const std::string second = folder.read("walk_frames/walk_2.inc");
    EXPECT_THAT(second, HasSubstr("#include \"walk_materials.inc\"\r\n"));
    EXPECT_THAT(second, HasSubstr("#declare walk_max = "));
    EXPECT_THAT(second, HasSubstr("#declare walk = mesh2{"));
    EXPECT_THAT(second, HasSubstr("texture{walk_marker}"));
    EXPECT_EQ(second.find("#declare walk_marker"), std::string::npos);
    // The camera of a still scene of all three frames' cubes together: a cube's corners are its
    // outline, so the framing is exactly that of every vertex.
    std::string all = "mtllib scene.mtl\n";
    // OBJ indices count through the whole file and a cube has eight vertices, so the cubes start
    // at 1, 9 and 17 and the marker at 25. The marker is the same in each frame and is needed only
    // once.
    for (int k = 0; k < 3; ++k) all += testing::cubeText(-3 + 3.0 * k, 1.5, 0, 0.4, 8 * k + 1, "box");
    all += testing::cubeText(0, 0, 0, 0.5, 25, "marker");
    const std::string expected = viewOf(stillSceneOf("all", all));
    // viewOf gives an empty string when it finds no camera, and two empty strings would pass the
    // comparison that follows.
    ASSERT_NE(expected, "");
    EXPECT_EQ(viewOf(scene), expected);
    // With one camera for all the frames, the scene has no need to choose among cameras by the
    // clock.
    EXPECT_EQ(scene.find("#switch"), std::string::npos);

    const std::string ini = folder.read("walk.ini");
    for (const char* line : {"Input_File_Name=\"walk.pov\"\r\n", "Output_File_Name=\"walk_\"\r\n", "Initial_Frame=1\r\n",
                             "Final_Frame=3\r\n", "Width=640\r\n", "Height=480\r\n", "Antialias=on\r\n"})
        EXPECT_THAT(ini, HasSubstr(line));
    for (const char* include : {"walk_frames/walk_1.inc", "walk_frames/walk_2.inc", "walk_frames/walk_3.inc"})
        EXPECT_TRUE(folder.exists(include)) << include;
}

TEST_F(AnimateTest, FollowingFramesEachFrameAsItsStillSceneDoes) {
    // Starts at 7 so that numbers and positions differ: the cases in the scene are 1 to 3 for the
    // frames 7 to 9.
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 3, .first = 7});
    ASSERT_EQ(animate(names, {.follow = true}), RunOutcome::Done);
    const std::string scene = folder.read("walk.pov");
    ASSERT_THAT(scene, HasSubstr("#switch (int(clock * 2 + 0.5) + 1)\r\n#case (1)\r\n"));
    // Moves forward only, so each case is looked for from the previous one on and the cases must
    // stand in the order of the frames.
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string frame = "walk_" + std::to_string(7 + k);
        at = scene.find("#case (" + std::to_string(1 + k) + ")", at);
        ASSERT_NE(at, std::string::npos) << frame;
        // The still copy gets a name of its own, as converting it under the frame's name would
        // write over the frame's OBJ file.
        EXPECT_EQ(viewOf(scene, at), viewOf(stillSceneOf(frame + "_alone", folder.read(frame + ".obj")))) << frame;
    }
}

TEST_F(AnimateTest, TheUvPovDialectsWriteTheSameLayout) {
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 2});
    for (int16_t dialect : {int16_t{1}, int16_t{2}}) {
        SCOPED_TRACE(dialect);
        run.MeshType = dialect;
        // Forced, so that the second dialect converts both frames again over the first one's
        // files.
        ASSERT_EQ(animate(names, {.force = true}), RunOutcome::Done);
        const std::string scene = folder.read("walk.pov");
        EXPECT_TRUE(scene.starts_with("#version unofficial MegaPOV 0.5;\r\n"));
        EXPECT_THAT(scene, HasSubstr("#declare MarlquinmaxX =  3.4;"));
        EXPECT_THAT(scene, HasSubstr("#declare Marlquin_Texture_Marlquinbox = texture {Marlquin_Texture}"));
        // The factor is the number of frames less one, here 1: a clock of 0 gives position 1 and a
        // clock of 1 gives position 2.
        EXPECT_THAT(scene, HasSubstr("str(int(clock * 1 + 0.5) + 1, -1, 0)"));
        EXPECT_THAT(folder.read("walk_frames/walk_2.inc"), HasSubstr(dialect == 2 ? "mesh2{" : "mesh{"));
    }
    // An animation depends on a separate include for each frame, so a dialect that writes none has
    // to fail with the reason, even though files of an earlier run are there.
    run.MeshType = 3;
    EXPECT_EQ(animate(names), RunOutcome::Failed);
    EXPECT_THAT(errorReports().back(), HasSubstr("the mesh dialect 3 writes no mesh include"));
}

TEST_F(AnimateTest, ConvertsAtOnceWhatItConvertsOneAtATime) {
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 9});
    ASSERT_EQ(animate(names, {.jobs = 1}), RunOutcome::Done);
    std::vector<std::string> inTurn;
    for (const char* file : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_9.inc"}) inTurn.push_back(folder.read(file));
    // Without the includes and the scene, the second run has to convert again and cannot just keep
    // what is up to date.
    fs::remove_all(folder.file("walk_frames"));
    fs::remove(folder.file("walk.pov"));
    ASSERT_EQ(animate(names, {.jobs = 4}), RunOutcome::Done);
    std::vector<std::string> atOnce;
    for (const char* file : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_9.inc"}) atOnce.push_back(folder.read(file));
    // Frames may finish in a different order with four jobs, but nothing of that may show in the
    // files.
    EXPECT_EQ(atOnce, inTurn);
    // One progress call per frame done, after one at the start.
    std::vector<std::pair<int32_t, int32_t>> calls;
    // Drops repeats of the same call, as progress may be reported again without a frame having
    // finished in between.
    for (const auto& call : ui.progress)
        if (calls.empty() || call != calls.back()) calls.push_back(call);
    EXPECT_EQ(calls.back(), (std::pair<int32_t, int32_t>{9, 9}));
}

// Starts each test from a finished run whose files all lie an hour back, so that any file written
// afterwards shows by its time.
class ResumedRun : public AnimateTest {
protected:
    void SetUp() override {
        names = writeMovingCube(folder, {.frames = 3});
        ASSERT_EQ(animate(names), RunOutcome::Done);
        // Forgets the messages of the first run, so that questions() counts only those of the run
        // under test.
        ui.messages.clear();
        setAllTimes(fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // Every file back in time, the sources before what is made of them.
    void setAllTimes(fs::file_time_type when) {
        // Every OBJ file is put a minute before the includes. Without that order the frames would
        // count as changed and be converted again.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file())
                fs::last_write_time(entry.path(), entry.path().extension() == ".obj" ? when - std::chrono::minutes(1) : when);
        made = when;
    }
    // Compares the time, not the text, so a file that was written again with the same content
    // counts as touched. The tests use this to show that identical text is not written at all.
    bool untouched(const std::string& file) const { return fs::last_write_time(folder.file(file)) == made; }

    std::vector<std::string> names;
    fs::file_time_type made;
};

TEST_F(ResumedRun, OnTheSameFramesTouchesNothingAndAsksNothing) {
    ASSERT_EQ(animate(names), RunOutcome::Done);
    for (const char* file : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_2.inc", "walk_frames/walk_3.inc"})
        EXPECT_TRUE(untouched(file)) << file;
    EXPECT_EQ(questions(), 0);
}

TEST_F(ResumedRun, ConvertsOnlyTheFramesNewerThanTheirIncludes) {
    const std::string before = folder.read("walk_frames/walk_2.inc");
    // The file holds two cubes of eight vertices, so the added vertex is number 17. Writing the
    // file gives it the present time, an hour after its include.
    folder.write("walk_2.obj", folder.read("walk_2.obj") + "v 0.1 0.2 0.3\nf 1 2 17\n");  // now newer than its include
    // Only the time changes here. The frame is converted again, but its include comes out the same
    // and so keeps its old time.
    fs::last_write_time(folder.file("walk_3.obj"), made + std::chrono::minutes(1));      // newer, but the same
    // One answer is enough, as only one existing file is about to change.
    ui.answers = {Answer::OK};
    ASSERT_EQ(animate(names), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    EXPECT_NE(folder.read("walk_frames/walk_2.inc"), before);
    EXPECT_TRUE(untouched("walk_frames/walk_1.inc"));
    EXPECT_TRUE(untouched("walk_frames/walk_3.inc")) << "converted again, to the same text";
    EXPECT_TRUE(untouched("walk.ini"));
    EXPECT_EQ(questions(), 1) << "the include that changed; the scene is the same, as the new vertex is inside the others";
}

TEST_F(ResumedRun, ConvertsEveryFrameWhenTheConversionsSettingsChangeOrWhenForced) {
    // With -1 the includes hold no smooth normals, so their text changes though no source did.
    // Times alone would show nothing out of date here.
    run.SmoothingCrease = -1;
    ASSERT_EQ(animate(names), RunOutcome::Done);
    for (const char* include : {"walk_frames/walk_1.inc", "walk_frames/walk_2.inc", "walk_frames/walk_3.inc"})
        EXPECT_FALSE(untouched(include)) << include << " is flat now";
    // The scene records the settings its includes were made with. The line ends right after the
    // corners, without the part about smooth normals that the default settings add.
    EXPECT_THAT(folder.read("walk.pov"), HasSubstr("// Mesh includes: dialect 4, textures in walk_materials.inc, repeated corners removed\r\n"));

    // The run above wrote the files anew, so they are put back in time again before untouched()
    // can say anything about the next one.
    setAllTimes(fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string include = folder.read("walk_frames/walk_1.inc");
    folder.write("walk_frames/walk_1.inc", "changed by hand");
    // Gives the edited include its old time back, so that by time it still looks up to date and
    // nothing but force would restore it.
    fs::last_write_time(folder.file("walk_frames/walk_1.inc"), made);
    ASSERT_EQ(animate(names, {.force = true}), RunOutcome::Done);
    EXPECT_EQ(folder.read("walk_frames/walk_1.inc"), include);
    EXPECT_TRUE(untouched("walk_frames/walk_2.inc")) << "converted again, to the same text";
}

// The window's runs round as its options say: rounding chosen since makes every include out of date.
TEST_F(ResumedRun, ConvertsEveryFrameWhenTheRoundingChanges) {
    run.RoundVertices = 0;  // the cubes' half sizes 0.5 and 0.4 become 1 and 0
    ASSERT_EQ(animate(names), RunOutcome::Done);
    for (const char* include : {"walk_frames/walk_1.inc", "walk_frames/walk_2.inc", "walk_frames/walk_3.inc"})
        EXPECT_FALSE(untouched(include)) << include;
    // The whole end of the line is matched, so the rounding has to stand last, after the smoothing
    // that is still at its default.
    EXPECT_THAT(folder.read("walk.pov"), HasSubstr(", repeated corners removed, smooth normals up to 60 degrees, "
                                                   "positions rounded to 0 places\r\n"));
}

// Statistics asked for in the includes make every include out of date; each then holds its own.
TEST_F(ResumedRun, ConvertsEveryFrameWhenTheIncludesStatisticsAreAskedFor) {
    run.Statistics = StatisticsPlaces::Both;
    ASSERT_EQ(animate(names), RunOutcome::Done);
    for (const char* include : {"walk_frames/walk_1.inc", "walk_frames/walk_2.inc", "walk_frames/walk_3.inc"}) {
        EXPECT_FALSE(untouched(include)) << include;
        // The value is not compared, only that each include declares its own.
        EXPECT_THAT(folder.read(include), HasSubstr("#declare walk_area = ")) << include;
    }
    EXPECT_THAT(folder.read("walk.pov"), HasSubstr(", repeated corners removed, smooth normals up to 60 degrees, statistics\r\n"));
}

TEST_F(ResumedRun, ARefusedOverwriteCancelsAndLeavesTheFile) {
    // Changes what the include would hold, again with vertex 17, so that the run must ask before
    // it writes over it.
    folder.write("walk_2.obj", folder.read("walk_2.obj") + "v 0 0 1\nf 1 2 17\n");
    const std::string before = folder.read("walk_frames/walk_2.inc");
    ui.answers = {Answer::Cancel};
    ASSERT_EQ(animate(names), RunOutcome::Cancelled);
    EXPECT_EQ(folder.read("walk_frames/walk_2.inc"), before);
    // The refusal ends the run before the scene, which keeps the time it had.
    EXPECT_TRUE(untouched("walk.pov"));
    // Exactly once: the cancel must not be told again by the code that called the conversion.
    EXPECT_THAT(ui.texts(), ::testing::Contains("Cancelled by User").Times(1));
}

TEST_F(AnimateTest, AFrameThatFailsEndsTheRunNamingIt) {
    std::vector<std::string> names = writeMovingCube(folder, {.frames = 5});
    folder.write("walk_3.obj", "v 0 0 0\nv 1 0 0\n");  // no faces: no mesh include can be written
    // One job and three must leave the same files. With three, frame 4 may be under way when frame
    // 3 fails, yet its include must not appear. The second pass finds the includes of frames 1 and
    // 2 from the first.
    for (unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        ui.messages.clear();
        ASSERT_EQ(animate(names, {.jobs = jobs}), RunOutcome::Failed);
        // A single report for the whole run, however many frames were being converted at the time.
        ASSERT_EQ(errorReports().size(), 1u);
        EXPECT_THAT(errorReports().front(), HasSubstr(folder.file("walk_3.obj")));
        EXPECT_TRUE(folder.exists("walk_frames/walk_2.inc"));
        EXPECT_FALSE(folder.exists("walk_frames/walk_3.inc"));
        EXPECT_FALSE(folder.exists("walk_frames/walk_4.inc"));
        EXPECT_FALSE(folder.exists("walk.pov"));
        // Besides the includes, only the .record files may remain in this folder. Any other
        // extension would be a temporary file not cleared away.
        for (const auto& entry : fs::directory_iterator(folder.file("walk_frames")))
            EXPECT_THAT(entry.path().extension().string(), ::testing::AnyOf(".inc", ".record")) << entry.path() << " was left half-written";
    }
}

TEST_F(AnimateTest, CancelStopsTheFramesAndWritesNoScene) {
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 6});
    // Cancels from inside the run: each time events are served, it looks whether two frames are
    // done. Progress is counted here in whole frames, unlike the farm's thousandths.
    ui.onServeEvents = [this] {
        if (!ui.progress.empty() && ui.progress.back().first >= 2) run.Cancelled = true;
    };
    ASSERT_EQ(animate(names, {.jobs = 2}), RunOutcome::Cancelled);
    EXPECT_FALSE(folder.exists("walk.pov"));
    // Only the last frame is checked, because frames already under way when the cancel came may or
    // may not have been finished.
    EXPECT_FALSE(folder.exists("walk_frames/walk_6.inc"));
    EXPECT_THAT(ui.texts(), ::testing::Contains("Cancelled by User").Times(1));
}

// What every frame says alike is said once; what only one says is said for it.
TEST_F(AnimateTest, AWarningEveryFrameGivesIsToldOnce) {
    std::vector<std::string> names = writeMovingCube(folder, {.frames = 4});
    // Puts an object statement at the head of each file, which the conversion skips and reports.
    for (const std::string& name : names) folder.write(name, "o thing\n" + folder.read(name));
    // Goes before the object line, so the summary of this frame lists s first and differs from the
    // others. It must then be told in full instead of being taken for the shared one.
    folder.write("walk_3.obj", "s 1\n" + folder.read("walk_3.obj"));
    ASSERT_EQ(animate(names, {.jobs = 2}), RunOutcome::Done);
    // The whole list is compared: four frames give two summaries, the shared one under the name of
    // the first frame that had it.
    EXPECT_EQ(ui.summaries, (std::vector<std::string>{folder.file("walk_1.obj") + ": skipped statements o x1",
                                                   folder.file("walk_3.obj") + ": skipped statements s x1, o x1"}));
}

// A frame's image that no POV-Ray string can name from the scene's folder is left out with the
// warning a convert of the frame gives, naming the frame.
TEST_F(AnimateTest, WarnsOfAnImageTheSceneCannotName) {
    std::vector<std::string> names = writeMovingCube(folder, {.frames = 2});
    // The material library moves along with the frames, as they refer to it by a plain name.
    names.push_back("scene.mtl");
    // The quote in the folder's name is the point: it would end a POV-Ray string early, so no path
    // through this folder can be written in the scene.
    fs::create_directory(folder.file("in\"put"));
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        fs::rename(folder.file(name), folder.file("in\"put/" + name));
        if (name.ends_with(".obj")) paths.push_back(folder.file("in\"put/" + name));
    }
    folder.write("in\"put/scene.mtl", "newmtl marker\nKd 0.9 0.1 0.1\nmap_Kd tex.png\nnewmtl box\nKd 0.1 0.3 0.9\n");
    // The file exists, if empty, so the warning is about its name and not about a missing image.
    folder.write("in\"put/tex.png", "");
    FrameOrder order = orderFrames(paths);
    fs::create_directory(folder.file("out"));
    // The scene goes into another folder, so the path to the image has to lead through the one
    // with the quote. From beside the frames, tex.png alone would do.
    ASSERT_EQ(Animate(job, Animation(folder.file("out"), "walk", std::move(order.frames)), {}), RunOutcome::Done);
    const auto warning = std::find_if(ui.messages.begin(), ui.messages.end(),
                                      [](const auto& m) { return m.text.starts_with("The image \"tex.png\""); });
    ASSERT_NE(warning, ui.messages.end());
    EXPECT_THAT(warning->text, HasSubstr("the material shows its colour"));
    // Both frames use the image; the first warning found must name the first of them.
    EXPECT_EQ(warning->file, paths.front());
}

// Includes go by the frame's position, which the clock gives exactly where POV-Ray's frame_number
// is not (above a million): a frame past it gets its own mesh. Frame numbers POV-Ray cannot hold
// are refused.
TEST_F(AnimateTest, FramesPastAMillionIncludeTheirOwnMesh) {
    // The last of the three frames is 9999999, the largest number allowed. The special one is in
    // the middle, at position 2, so it has a neighbour on each side to be mistaken for.
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 3, .first = 9999997, .special = 9999998});
    ASSERT_EQ(animate(names), RunOutcome::Done);
    EXPECT_THAT(folder.read("walk_frames/walk_2.inc"), HasSubstr("special"));
    EXPECT_EQ(orderFrames({"a_10000000.obj", "a_9999999.obj"}).problem, "the frame number of a_10000000.obj is larger than 9999999");
    // The checks above need no POV-Ray and have been made by now; only the rendering is skipped.
    if (platform::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed";
    std::string log;
    // The switches after the INI override its size and its antialiasing, as small pictures are
    // enough to tell the frames apart.
    const platform::ProcessRun povray = platform::runProcess(
        {platform::findProgram("povray"), {"walk.ini", "+W32", "+H24", "-A"}, folder.path(), std::chrono::minutes(2),
         [&](std::string_view line) { log.append(line).append("\n"); }});
    ASSERT_TRUE(povray.end.succeeded()) << log;
    const std::string first = folder.read("walk_9999997.png"), special = folder.read("walk_9999998.png");
    EXPECT_THAT(first, ::testing::StartsWith("\x89PNG"));
    // If the include were chosen by an inexact frame number, two neighbouring frames could show
    // the same mesh and their files would be equal.
    EXPECT_NE(special, first);
    EXPECT_NE(special, folder.read("walk_9999999.png"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Parse Error")));
}

TEST_F(AnimateTest, MakesItsFolderButNotItsParents) {
    const std::vector<std::string> names = writeMovingCube(folder, {.frames = 2});
    FrameOrder order = orderFrames({folder.file(names[0]), folder.file(names[1])});
    // The frames are copied, not moved, because the same order serves for the second animation
    // below.
    ASSERT_EQ(Animate(job, Animation(folder.file("out"), "walk", order.frames), {}), RunOutcome::Done);
    EXPECT_TRUE(folder.exists("out/walk.pov"));
    EXPECT_TRUE(folder.exists("out/walk_frames/walk_2.inc"));
    // Here the parent "no" is missing as well. The run has to fail instead of making both folders,
    // so a mistyped path does not leave a new tree behind.
    ASSERT_EQ(Animate(job, Animation(folder.file("no/out"), "walk", order.frames), {}), RunOutcome::Failed);
    EXPECT_THAT(errorReports().back(), HasSubstr("the folder " + folder.file("no/out") + " could not be made"));
    EXPECT_FALSE(folder.exists("no"));
}

}  // namespace
}  // namespace marlquin
