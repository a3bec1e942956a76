// An entry's mesh include and scene are one unit: they take their places together, and a failure
// or a cancel at the scene leaves both files of the entry as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/driver.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using testing::RecordingUI;
using testing::TempFolder;

// One face with normals and texture coordinates at its corners, so that the mesh itself gives no
// reason to fail.
constexpr const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/2/1 4/1/1\n";

struct SceneFault {
    const char* name;
    const char* source;
    bool includeExists;     // before the run
    bool sceneIsAFolder;    // else a file
    // Also the reply to a question about the include, if one exists, since that file is asked
    // about first.
    Answer overwrite;       // to the question for the scene
    RunOutcome outcome;
};

// The job is built without a file system of its own, so these cases run against the real disk. It
// is declared last because it is made from the members above it.
class EntryFiles : public ::testing::TestWithParam<SceneFault> {
protected:
    TempFolder folder;
    MeshStore store;
    RunState run;
    RecordingUI ui;
    Job job{store, run, ui};
};

TEST_P(EntryFiles, AFaultAtTheSceneLeavesTheEarlierInclude) {
    const SceneFault& fault = GetParam();
    const std::string source = folder.write("figure.obj", fault.source);
    if (fault.includeExists) folder.write("figure.inc", "earlier include");
    if (fault.sceneIsAFolder) std::filesystem::create_directory(folder.file("figure.pov"));
    else folder.write("figure.pov", "earlier scene");
    ui.answers = {fault.overwrite};
    run.MeshType = 4;
    run.CurrentAction = kConvertAction;
    // The question must really be put, or the scripted answer would go unused.
    run.OverwriteAnswer = false;
    EXPECT_EQ(Execute_Procedure(job, std::vector<std::string>{source}), fault.outcome);
    EXPECT_EQ(folder.read("figure.inc"), fault.includeExists ? "earlier include" : "");
    // A missing file reads as an empty text, so only this check tells a missing include from an
    // empty one.
    EXPECT_EQ(folder.exists("figure.inc"), fault.includeExists);
    if (!fault.sceneIsAFolder) {
        EXPECT_EQ(folder.read("figure.pov"), "earlier scene");
    }
    // The source and figure.pov make two, the earlier include makes three. A temporary file left
    // behind would show up here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), fault.includeExists ? 3 : 2)
        << "nothing is left beside them";
}

// In the overflow case each coordinate is a valid double, but the width from -1e308 to 1e308 is
// 2e308, beyond the largest double of about 1.8e308. Where no include exists beforehand, the first
// question is the one for the scene.
const SceneFault kSceneFaults[] = {
    {"SceneIsAFolder", kSquare, true, true, Answer::OK, RunOutcome::Failed},
    {"SceneValuesOverflow", "v 1e308 1e308 1e308\nv -1e308 0 0\nv 0 1 0\nf 1 2 3\n", false, false, Answer::OK,
     RunOutcome::Failed},
    {"SceneQuestionCancelled", kSquare, false, false, Answer::Cancel, RunOutcome::Cancelled},
};

INSTANTIATE_TEST_SUITE_P(Faults, EntryFiles, ::testing::ValuesIn(kSceneFaults),
                         [](const ::testing::TestParamInfo<SceneFault>& param) { return param.param.name; });

// The base ends at the first dot, which here is the first character. Nothing would be left of the
// name, and the outputs would be called ".inc" and ".pov".
TEST(EntryNames, ASourceWhoseOutputNameIsEmptyIsRefused) {
    TempFolder folder;
    MeshStore store;
    RunState run;
    RecordingUI ui;
    Job job{store, run, ui};
    const std::string source = folder.write(".hidden.obj", kSquare);
    run.CurrentAction = kConvertAction;
    EXPECT_EQ(Execute_Procedure(job, std::vector<std::string>{source}), RunOutcome::Failed);
    // back() needs at least one message, so an empty list has to end the test here.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_THAT(ui.messages.back().text, HasSubstr(source + " begins with a dot"));
    EXPECT_FALSE(folder.exists(".inc"));
    EXPECT_FALSE(folder.exists(".pov"));
}

}  // namespace
}  // namespace marlquin
