// What an animation's files make POV-Ray do: its INI renders exactly the sequence's frames when
// they do not start at 1, and the camera that frames all the frames once frames them as a still
// scene of all their meshes together does, wherever the model lies.
#include "core/animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/process.h"
#include "tests/support/picture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sequences.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AnimationContract : public ::testing::Test, public JobFixture {
protected:
    AnimationContract() {
        run.MeshType = 4;
        run.OverwriteAnswer = true;
    }
    Animation animationOf(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(folder.file(name));
        FrameOrder order = orderFrames(paths);
        EXPECT_EQ(order.problem, "");
        return Animation(folder.path(), "walk", std::move(order.frames));
    }
    std::set<std::string> picturesInFolder() const {
        std::set<std::string> pictures;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().extension() == ".png") pictures.insert(entry.path().filename().string());
        return pictures;
    }

    TempFolder folder;
};

class FirstFrame : public AnimationContract, public ::testing::WithParamInterface<int> {};

TEST_P(FirstFrame, PovRayRendersExactlyTheFramesOfTheSequenceFromTheIni) {
    if (platform::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed";
    const int first = GetParam();
    const Animation animation = animationOf(writeMovingCube(folder, {.frames = 3, .first = first}));
    ASSERT_EQ(Animate(job, animation, {.width = 32, .height = 24}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
    const std::string ini = folder.read("walk.ini");
    EXPECT_THAT(ini, HasSubstr("Initial_Frame=" + std::to_string(first) + "\r\n"));
    EXPECT_THAT(ini, HasSubstr("Final_Frame=" + std::to_string(first + 2) + "\r\n"));

    std::string log;
    const platform::ProcessRun povray = platform::runProcess({platform::findProgram("povray"), {"walk.ini"}, folder.path(),
                                                              std::chrono::minutes(3),
                                                              [&](std::string_view line) { log.append(line).append("\n"); }});
    ASSERT_TRUE(povray.end.succeeded()) << log;
    std::set<std::string> expected;
    for (int k = first; k < first + 3; ++k) expected.insert(animation.pictureName(k));
    ASSERT_EQ(picturesInFolder(), expected);
    // Each shows its own frame: the moving cube elsewhere in each.
    std::vector<Picture> pictures;
    for (int k = first; k < first + 3; ++k) pictures.push_back(decodePng(folder.read(animation.pictureName(k))));
    EXPECT_NE(pictures[0].pixels, pictures[1].pixels);
    EXPECT_NE(pictures[1].pixels, pictures[2].pixels);
}

INSTANTIATE_TEST_SUITE_P(Starts, FirstFrame, ::testing::Values(0, 10));

// The lines of a 3.7 scene that place the camera and the lights and turn the background: those
// that name the view's values, and the background's matrix.
std::string viewOf(const std::string& scene) {
    std::istringstream lines(scene);
    std::string view;
    for (std::string line; std::getline(lines, line);)
        if (line.find("MarlquinView") != std::string::npos || line.find("matrix") != std::string::npos) view += line + "\n";
    return view;
}

// Every vertex of every frame below zero on each axis: the outlines of the frames, joined, must
// hold the extremes on those sides as the vertices do.
TEST_F(AnimationContract, TheCameraOnAllFramesFramesThemAsTheirMeshesTogether) {
    std::vector<std::string> names;
    std::string all = "mtllib scene.mtl\n";
    folder.write("scene.mtl", "newmtl marker\nKd 0.9 0.1 0.1\nnewmtl box\nKd 0.1 0.3 0.9\n");
    for (int k = 0; k < 3; ++k) {
        const std::string cube = cubeText(-30 + 3.0 * k, -4, -12 - k, 0.4, 9, "box");
        names.push_back("walk_" + std::to_string(k + 1) + ".obj");
        folder.write(names.back(), "mtllib scene.mtl\n" + cubeText(-20, -6, -9, 0.5, 1, "marker") + cube);
        all += cubeText(-30 + 3.0 * k, -4, -12 - k, 0.4, 8 * k + 1, "box");
    }
    all += cubeText(-20, -6, -9, 0.5, 25, "marker");
    for (CameraView view : {CameraView::Automatic, CameraView::Front, CameraView::Top}) {
        SCOPED_TRACE(static_cast<int>(view));
        run.View = view;
        ASSERT_EQ(Animate(job, animationOf(names), {.force = true}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
        folder.write("all.obj", all);
        JobFixture still;
        still.run.MeshType = 4;
        still.run.View = view;
        still.run.OverwriteAnswer = true;
        still.run.CurrentAction = kConvertAction;
        ASSERT_EQ(Execute_Procedure(still.job, std::vector<std::string>{folder.file("all.obj")}), RunOutcome::Done);
        const std::string expected = viewOf(folder.read("all.pov"));
        ASSERT_THAT(expected, HasSubstr("#declare MarlquinViewCentre = <-"));
        EXPECT_EQ(viewOf(folder.read("walk.pov")), expected);
    }
}

}  // namespace
}  // namespace marlquin::testing
