// The conversion driver: the files each action writes beside each source, the order in which going
// idle reaches the window, overwrite answers, Cancel and Exit in a batch, the warning counts, and
// the names it refuses before writing.
#include "core/driver.h"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pov/dialects.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::JobFixture;
using testing::TempFolder;

// A square of two faces, with normals and texture coordinates, in one group and material.
constexpr const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "g square\nusemtl paint\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// JobFixture supplies the store, run, ui and job. The job writes to the real disk, so tests look
// for outputs in the temporary folder next to their sources. State in store and run lasts from one
// runAction to the next within a test, which is what lets an import be followed by an export.
class DriverTest : public ::testing::Test, public JobFixture {
protected:
    // Leaves OverwriteAnswer alone, so a run that meets existing files asks its question through
    // ui.
    RunOutcome runAction(std::string_view action, const std::vector<std::string>& sources) {
        run.CurrentAction = action;
        return Execute_Procedure(job, sources);
    }
    // Collects all the reports, so that a size of 1 proves that a failure was reported once and
    // not repeated.
    std::vector<std::string> errorReports() const {
        std::vector<std::string> reports;
        for (const auto& text : ui.texts())
            if (text.starts_with("An unexpected error")) reports.push_back(text);
        return reports;
    }
    TempFolder folder;
};

TEST(OutputNames, SourcePathAndOutputBase) {
    EXPECT_EQ(sourcePathIn("/models", "figure.obj"), "/models/figure.obj");
    EXPECT_EQ(sourcePathIn("/", "figure.obj"), "/figure.obj");
    // The base ends at the first dot of the file name, not the last: "Figure.low.obj" gives
    // "Figure". Dots in the folder part do not count, as "./figure" shows below.
    EXPECT_EQ(outputBaseOf("/models/Figure.low.obj"), "/models/Figure");
    EXPECT_EQ(outputBaseOf("/figure.obj"), "/figure");
    EXPECT_EQ(outputBaseOf("./figure"), "./figure");
}

// A null writer means that the action writes no mesh include for that type. Type 0 can be
// converted but not exported, type 1 has a different writer for each action, and types 2 and 4 use
// one writer for both.
TEST(WriterTable, ConvertAndExportColumns) {
    const auto convertWriterOf = [](int16_t meshType) { return dialectOf(meshType).convertWriter; };
    const auto exportWriterOf = [](int16_t meshType) { return dialectOf(meshType).exportWriter; };
    EXPECT_NE(convertWriterOf(0), nullptr);
    EXPECT_EQ(exportWriterOf(0), nullptr);
    EXPECT_NE(convertWriterOf(1), exportWriterOf(1));
    EXPECT_EQ(convertWriterOf(2), exportWriterOf(2));
    EXPECT_EQ(convertWriterOf(4), exportWriterOf(4));
    EXPECT_NE(convertWriterOf(4), convertWriterOf(2));
    // 3 is a dialect without writers; -1 and 99 lie outside the known types and must give null
    // writers as well.
    for (int16_t other : {int16_t{3}, int16_t{-1}, int16_t{99}}) {
        EXPECT_EQ(convertWriterOf(other), nullptr);
        EXPECT_EQ(exportWriterOf(other), nullptr);
    }
}

TEST_F(DriverTest, RunWithoutSourcesStillGoesBusyAndIdle) {
    EXPECT_EQ(runAction(kConvertAction, {}), RunOutcome::Done);
    // The single beep is the one for going idle, which happens even when there was nothing to do.
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(run.Busy);
    EXPECT_EQ(run.CurrentProcedure, "in unspecified");
    EXPECT_EQ(run.AppTitle, "Marlquin");
}

// Going idle gives the window its steps in this order: the pointer, the caption, the buttons,
// then the beep and "Cancelled by User", then the lists and labels, then the drawing cleared.
struct IdleOrderCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    const char* source;  // the file converted
    bool cancel, exit;   // set at the first yield
    std::vector<std::string> fromIdle;  // the window's steps from going idle on
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping the bytes of the struct.
void PrintTo(const IdleOrderCase& c, std::ostream* os) { *os << c.name; }

class IdleOrder : public DriverTest, public ::testing::WithParamInterface<IdleOrderCase> {};

TEST_P(IdleOrder, ButtonsComeBackBeforeTheBoxAndTheListsAfterIt) {
    const IdleOrderCase& c = GetParam();
    const std::string source = folder.write("a.obj", c.source);
    run.Priority = 10;
    // Acts at every yield, not just the first; setting the flags again changes nothing.
    ui.onServeEvents = [&] {
        if (c.cancel) run.Cancelled = true;
        if (c.exit) run.ExitRequested = true;
    };
    // The outcome is not compared, because it differs between the cases and only the window's
    // steps matter here.
    runAction(kConvertAction, {source});
    // front() on an empty vector is undefined, so the test has to stop here if no step was
    // recorded.
    ASSERT_FALSE(ui.windowSteps.empty());
    EXPECT_EQ(ui.windowSteps.front(), "busy");
    // If the step is missing, find returns end() and the vector built below is empty, so the test
    // fails on the comparison and does not crash.
    const auto idle = std::find(ui.windowSteps.begin(), ui.windowSteps.end(), "idle pointer");
    EXPECT_EQ(std::vector<std::string>(idle, ui.windowSteps.end()), c.fromIdle);
}

// Done and Failed share one list, since the error report comes before the window goes idle.
// Cancelled adds the box after the beep, and Exiting drops both the beep and the box. The caption
// is set twice, once before the buttons and once before the lists.
INSTANTIATE_TEST_SUITE_P(
    Ends, IdleOrder,
    ::testing::Values(
        IdleOrderCase{"Done", kSquare, false, false,
                      {"idle pointer", "caption Marlquin", "idle controls", "beep", "caption Marlquin", "idle window", "clear"}},
        IdleOrderCase{"Failed", "v 1 2 3\nvt 0.5\n", false, false,
                      {"idle pointer", "caption Marlquin", "idle controls", "beep", "caption Marlquin", "idle window", "clear"}},
        IdleOrderCase{"Cancelled", kSquare, true, false,
                      {"idle pointer", "caption Marlquin", "idle controls", "beep", "box Cancelled by User", "caption Marlquin",
                       "idle window", "clear"}},
        IdleOrderCase{"Exiting", kSquare, true, true,
                      {"idle pointer", "caption Marlquin", "idle controls", "caption Marlquin", "idle window", "clear"}}),
    [](const ::testing::TestParamInfo<IdleOrderCase>& param) { return std::string(param.param.name); });

TEST_F(DriverTest, ConvertWritesIncludeAndSceneBesideEachSource) {
    for (int16_t meshType : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{4}}) {
        // A fresh folder for each type: files of the previous round would otherwise satisfy the
        // checks and raise the overwrite question.
        TempFolder out;
        std::string source = out.write("Figure.low.obj", kSquare);
        run.MeshType = meshType;
        ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << meshType;
        EXPECT_TRUE(out.exists("Figure.inc")) << meshType;
        // The scene names the include without a folder, so the pair can be moved together. The
        // line ends in CR LF.
        EXPECT_THAT(out.read("Figure.pov"), HasSubstr("#include \"Figure.inc\"\r\n")) << meshType;
        // The action survives the run, unlike CurrentProcedure, which goes back to "in
        // unspecified".
        EXPECT_EQ(run.CurrentAction, kConvertAction);
    }
}

TEST_F(DriverTest, DialectWithoutWriterWritesOnlyTheScene) {
    std::string source = folder.write("figure.obj", kSquare);
    // Type 3 has a null convert writer, so the include is skipped but the entry still counts as
    // done.
    run.MeshType = 3;
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done);
    EXPECT_FALSE(folder.exists("figure.inc"));
    EXPECT_TRUE(folder.exists("figure.pov"));
}

TEST_F(DriverTest, ErrorEndsTheBatchWithOneReport) {
    std::string first = folder.write("a.obj", kSquare);
    // The vt line has one number where two are needed, so reading fails in ParseNum.
    std::string broken = folder.write("b.obj", "v 1 2 3\nvt 0.5\n");
    std::string third = folder.write("c.obj", kSquare);
    EXPECT_EQ(runAction(kConvertAction, {first, broken, third}), RunOutcome::Failed);
    ASSERT_EQ(errorReports().size(), 1u);
    EXPECT_THAT(errorReports()[0],
                StartsWith("An unexpected error was encountered while Reading .OBJ file in ParseNum procedure : "));
    EXPECT_THAT(errorReports()[0], HasSubstr("b.obj"));
    // Entries finished before the fault keep their files; those after it are never started.
    EXPECT_TRUE(folder.exists("a.pov"));
    EXPECT_FALSE(folder.exists("c.inc"));
    EXPECT_FALSE(folder.exists("c.pov"));
    EXPECT_EQ(run.CurrentProcedure, "in unspecified");
    EXPECT_EQ(ui.beeps, 2);  // the report's and going idle's
}

TEST_F(DriverTest, OneOverwriteAnswerCoversTheRunAndTheNextRunAsksAgain) {
    std::string a = folder.write("a.obj", kSquare);
    std::string b = folder.write("b.obj", kSquare);
    // Nothing exists yet, so this run creates all four files without a question.
    ASSERT_EQ(runAction(kConvertAction, {a, b}), RunOutcome::Done);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(runAction(kConvertAction, {a, b}), RunOutcome::Done);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Four files are in the way, but only the first output of the first source is asked about.
    EXPECT_EQ(ui.messages[0].text, "File \"" + folder.file("a.inc") + "\" already exists. Overwrite files?");
    ASSERT_EQ(runAction(kConvertAction, {b}), RunOutcome::Done);
    // Messages add up over the runs: one from the second run and one from this one.
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(DriverTest, CancelAtTheOverwriteQuestionSkipsTheRest) {
    std::string a = folder.write("a.obj", kSquare);
    std::string b = folder.write("b.obj", kSquare);
    // Only the include of the first entry exists, so the question comes before any output has been
    // replaced.
    folder.write("a.inc", "old");
    ui.answers.push_back(Answer::Cancel);
    EXPECT_EQ(runAction(kConvertAction, {a, b}), RunOutcome::Cancelled);
    EXPECT_EQ(folder.read("a.inc"), "old");
    // Cancel drops the whole entry, including the scene that had no file in its way.
    EXPECT_FALSE(folder.exists("a.pov"));
    EXPECT_FALSE(folder.exists("b.inc"));
    // The box comes after the question, when the run goes idle, and is therefore the last text.
    EXPECT_EQ(ui.texts().back(), "Cancelled by User");
}

TEST_F(DriverTest, CancelDuringTheSecondFileSkipsTheRest) {
    std::vector<std::string> sources;
    for (const char* name : {"a.obj", "b.obj", "c.obj"}) sources.push_back(folder.write(name, kSquare));
    run.Priority = 10;
    ui.onServeEvents = [&] {
        // SourceFile tells the hook which entry is being worked on, so the cancel falls inside the
        // second one and the first is already complete.
        if (run.SourceFile == sources[1]) run.Cancelled = true;
    };
    EXPECT_EQ(runAction(kConvertAction, sources), RunOutcome::Cancelled);
    EXPECT_TRUE(folder.exists("a.pov"));
    // A cancelled entry gets no scene, even though its reading had begun.
    EXPECT_FALSE(folder.exists("b.pov"));
    EXPECT_FALSE(folder.exists("c.inc"));
}

// The exit paths set Cancelled and ExitRequested together: the batch stops, and going idle neither
// beeps nor says "Cancelled by User". ExitRequested stays set, so a later run does nothing.
TEST_F(DriverTest, ExitRequestedDuringABatchSkipsTheRestSilently) {
    std::vector<std::string> sources;
    for (const char* name : {"a.obj", "b.obj", "c.obj"}) sources.push_back(folder.write(name, kSquare));
    run.Priority = 10;
    ui.onServeEvents = [&] {
        if (run.SourceFile == sources[1]) run.Cancelled = run.ExitRequested = true;
    };
    // An exit is reported as Cancelled too; only the missing beep and box tell the two apart.
    EXPECT_EQ(runAction(kConvertAction, sources), RunOutcome::Cancelled);
    EXPECT_TRUE(folder.exists("a.pov"));
    EXPECT_FALSE(folder.exists("b.pov"));
    EXPECT_FALSE(folder.exists("c.inc"));
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(run.Busy);

    // With the hook gone, whatever stops the next run can only come from the flag left in run.
    ui.onServeEvents = nullptr;
    std::string d = folder.write("d.obj", kSquare);
    // Done here does not mean that files were written: the run ends without touching its source,
    // and the checks below confirm it.
    EXPECT_EQ(runAction(kConvertAction, {d}), RunOutcome::Done);
    EXPECT_FALSE(folder.exists("d.inc"));
    EXPECT_FALSE(folder.exists("d.pov"));
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_TRUE(run.ExitRequested);
}

// Each entry of every action starts its degenerate count afresh; the missing normals sum up.
TEST_F(DriverTest, EveryActionResetsTheDegenerateCountPerEntry) {
    // Vertices 2 and 3 lie at the same point, so the four-corner face collapses to a triangle and
    // counts as one degenerate.
    std::string source = folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4\n");
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done);
    EXPECT_EQ(run.DegenerateCount, 1);
    // b.obj does not exist and need not: an export takes only the output names from its entries
    // and the mesh from the store. Nothing is read, so the count of 1 left by the conversion has
    // to drop to 0.
    ASSERT_EQ(runAction(kExportAction, {folder.file("b.obj")}), RunOutcome::Done);
    EXPECT_EQ(run.DegenerateCount, 0);
    EXPECT_TRUE(folder.exists("b.pov"));
    // A value that no entry here could produce. If the import added to it the result would be 6;
    // starting afresh gives 1.
    run.DegenerateCount = 5;
    ASSERT_EQ(runAction(kImportAction, {source}), RunOutcome::Done);
    EXPECT_EQ(run.DegenerateCount, 1);
}

TEST_F(DriverTest, MissingNormalsSumOverTheBatchAndDegeneratesResetPerEntry) {
    // The second face repeats vertex 1. That belongs to this entry only, and no longer shows once
    // b.obj has been read.
    std::string a = folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/0/ 2 3\nf 1 1 2 3\n");
    std::string b = folder.write("b.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//0 2//0 3\n");
    EXPECT_EQ(runAction(kImportAction, {a, b}), RunOutcome::Done);
    // The sum over both files, whereas the two checks below describe b.obj alone.
    EXPECT_EQ(run.MissingNormalCount, 3);
    EXPECT_EQ(run.DegenerateCount, 0);
    // Each read replaces the stored mesh: the two faces of a.obj are gone and the one of b.obj
    // remains.
    EXPECT_EQ(store.FaceCount(), 1);
}

TEST_F(DriverTest, ExportWritesTheStoredMeshUnderEveryName) {
    std::string source = folder.write("figure.obj", kSquare);
    ASSERT_EQ(runAction(kImportAction, {source}), RunOutcome::Done);
    // An import fills the store and writes nothing.
    EXPECT_FALSE(folder.exists("figure.pov"));
    run.MeshType = 2;
    ASSERT_EQ(runAction(kExportAction, {folder.file("one.obj"), folder.file("two.obj")}), RunOutcome::Done);
    // The include depends on the mesh alone and not on the name it is written under.
    EXPECT_EQ(folder.read("one.inc"), folder.read("two.inc"));
    EXPECT_TRUE(folder.exists("two.pov"));
    // Type 0 has a convert writer but no export writer, so the same mesh now yields a scene
    // without an include.
    run.MeshType = 0;
    ASSERT_EQ(runAction(kExportAction, {folder.file("three.obj")}), RunOutcome::Done);
    EXPECT_FALSE(folder.exists("three.inc"));
    EXPECT_TRUE(folder.exists("three.pov"));
}

// The material libraries are read once, with the OBJ file: an export of several entries writes
// what was read then, even once the library has gone, and its warnings come once, with the first
// POV-Ray 3.7 model include; the other dialects' scenes do not use them and say nothing of them.
TEST_F(DriverTest, MaterialLibrariesAreReadWithTheSourceAndWarnOnceAtTheFirstPovRay37Include) {
    std::string source = folder.write("figure.obj", "mtllib figure.mtl\n" + std::string(kSquare));
    // Both values are at fault: a Kd of 2 lies above the range and is taken as 1, and the image
    // does not exist.
    folder.write("figure.mtl", "newmtl paint\nKd 2 0 0\nmap_Kd gone.png\n");
    // Type 1 makes no use of the libraries, so the same faults must pass without a message.
    run.MeshType = 1;
    ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done);
    EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.texts());

    // From here on the exports can rely only on what was kept when the source was read.
    std::filesystem::remove(folder.file("figure.mtl"));
    run.MeshType = 4;
    ASSERT_EQ(runAction(kExportAction, {folder.file("one.obj"), folder.file("two.obj")}), RunOutcome::Done);
    // ElementsAre fixes both number and order: two warnings in all, although two includes are
    // written.
    EXPECT_THAT(ui.texts(), ElementsAre(HasSubstr("Kd \"2\" of the material \"paint\" in figure.mtl"),
                                        HasSubstr("\"gone.png\" of the material \"paint\" in figure.mtl was not found")));
    // With the image missing the texture falls back to the Kd colour: red is limited from 2 to 1,
    // and the other channels stay 0.
    for (const char* include : {"one.inc", "two.inc"})
        EXPECT_THAT(folder.read(include), HasSubstr("texture { pigment { srgbt <1, 0, 0, 0> } }")) << include;

    ui.messages.clear();
    // This is a separate run, so its silence shows that the warnings are tied to the reading of
    // the source and not to the run.
    ASSERT_EQ(runAction(kExportAction, {folder.file("three.obj")}), RunOutcome::Done);
    EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.texts());
}

TEST_F(DriverTest, NameThatWouldBreakTheIncludeLineIsRefusedBeforeWriting) {
    // A quote would end the quoted name early and a backslash would start an escape; the third
    // name holds a control character. The escape \x01 stops before the n, which is not a hex
    // digit.
    for (const char* name : {"bad\"name.obj", "bad\\name.obj", "bad\x01name.obj"}) {
        std::string source = folder.write(name, kSquare);
        ui.messages.clear();
        EXPECT_EQ(runAction(kConvertAction, {source}), RunOutcome::Failed) << name;
        ASSERT_EQ(errorReports().size(), 1u) << name;
        EXPECT_THAT(errorReports()[0], HasSubstr("include line"));
        EXPECT_EQ(store.FaceCount(), 0) << "refused before reading";
    }
    // The three source files themselves; any output would raise the number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << "only the sources";
}

// The output names are text: a folder named like the model (as textures often ship) changes
// neither the names nor the scene's include line. A source that is a folder is named for what it is.
TEST_F(DriverTest, AFolderNamedLikeTheModelIsNoReasonToStop) {
    const std::string source = folder.write("car.obj", kSquare);
    // This folder has exactly the output base as its name, so joining or testing the base as a
    // path could mistake it for the target.
    std::filesystem::create_directories(folder.file("car"));
    for (int16_t meshType : {int16_t{1}, int16_t{4}}) {
        run.MeshType = meshType;
        ASSERT_EQ(runAction(kConvertAction, {source}), RunOutcome::Done) << ::testing::PrintToString(ui.texts());
        EXPECT_THAT(folder.read("car.pov"), HasSubstr("#include \"car.inc\"\r\n")) << meshType;
        EXPECT_TRUE(folder.exists("car.inc")) << meshType;
        // "car.low.obj" also shortens to "car", so the export path meets the same folder.
        ASSERT_EQ(runAction(kExportAction, {folder.file("car.low.obj")}), RunOutcome::Done);
    }
    EXPECT_EQ(run.AppTitle, "Marlquin");

    std::filesystem::create_directories(folder.file("dir.obj"));
    // With the trailing slash the last part of the path is empty. The report must still say that
    // it is a folder, and repeats the path as it was given.
    for (const std::string& folderSource : {folder.file("dir.obj"), folder.file("dir.obj") + "/"}) {
        for (std::string_view action : {kConvertAction, kImportAction}) {
            ui.messages.clear();
            EXPECT_EQ(runAction(action, {folderSource}), RunOutcome::Failed) << folderSource;
            ASSERT_EQ(errorReports().size(), 1u) << folderSource;
            EXPECT_THAT(errorReports()[0], HasSubstr(": " + folderSource + " is a folder, not an OBJ file")) << folderSource;
        }
    }
    EXPECT_FALSE(folder.exists("dir.inc"));
}

// An OBJ text under the name of an output would be replaced by what is written from it.
TEST_F(DriverTest, AnOutputThatIsTheSourceIsRefused) {
    std::filesystem::create_directories(folder.file("models"));
    // The link points back to its own folder, so models/here/mesh.inc and models/mesh.inc are one
    // file under two paths.
    std::filesystem::create_directory_symlink(".", folder.file("models/here"));
    const struct {
        const char* source;
        const char* output;
        int16_t meshType;
    } cases[] = {
        {"models/mesh.inc", "mesh.inc", 1},
        {"models/here/mesh.inc", "mesh.inc", 4},
        {"models/mesh.pov", "mesh.pov", 3},  // a dialect that writes no include still writes the scene
    };
    for (const auto& c : cases) {
        const std::string source = folder.write(c.source, kSquare);
        // Types 1 and 4 would write an include over a .inc source, and type 3 a scene over a .pov
        // source.
        run.MeshType = c.meshType;
        ui.messages.clear();
        EXPECT_EQ(runAction(kConvertAction, {source}), RunOutcome::Failed) << c.source;
        ASSERT_EQ(errorReports().size(), 1u) << c.source;
        EXPECT_THAT(errorReports()[0], ::testing::EndsWith(std::string("the output ") + c.output + " is the source"));
        EXPECT_EQ(folder.read(c.source), kSquare) << c.source;
        // The two entries are the source and the link.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("models")), {}), 2) << "nothing written";
        // Removed so that the next round again finds just its own source beside the link.
        std::filesystem::remove(source);
    }

    // An export would replace the file its mesh was read from.
    const std::string source = folder.write("models/figure.pov", kSquare);
    run.MeshType = 1;
    ASSERT_EQ(runAction(kImportAction, {source}), RunOutcome::Done);
    ui.messages.clear();
    // The entry figure.obj does not exist, but its scene would be figure.pov, the file read by the
    // import before. The check therefore has to remember the source across runs.
    EXPECT_EQ(runAction(kExportAction, {folder.file("models/figure.obj")}), RunOutcome::Failed);
    ASSERT_EQ(errorReports().size(), 1u);
    EXPECT_THAT(errorReports()[0], ::testing::EndsWith("the output figure.pov is the source"));
    EXPECT_EQ(folder.read("models/figure.pov"), kSquare);
}

TEST_F(DriverTest, ObeseSceneGoesBesideTheFileReadLast) {
    std::string source = folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 5 4\n");
    ASSERT_EQ(runAction(kImportAction, {source}), RunOutcome::Done);
    // No entries are passed: the folder comes from the file that the previous run read.
    ASSERT_EQ(runAction(kObeseAction, {}), RunOutcome::Done);
    EXPECT_THAT(folder.read("Obese.pov"), HasSubstr("//Face Number 1\r\n"));
}

}  // namespace
}  // namespace marlquin
