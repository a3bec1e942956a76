// Faults during a run end in the single error report, naming the action and the procedure, and
// never leave a scene file that includes a mesh include that was not completed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "core/driver.h"
#include "tests/pov/pov_test_support.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::MemoryFileSystem;
using testing::RecordingUI;
using testing::TempFolder;

// A single four-corner face in which the corners all name a texture coordinate and the normal.
// Corners 2 and 3 share the second texture coordinate, and corners 1 and 4 the first.
constexpr const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/2/1 4/1/1\n";

// Sources are real files in a temporary folder, while the outputs go to the file system in memory,
// where a test can inject a fault and compare what is left. Members are built in the order of
// declaration, so job has to stay last: it is made from the four before it.
class DriverFaultTest : public ::testing::Test {
protected:
    // The overwrite answer is set again on each call, because an answer does not carry over from
    // one run to the next.
    RunOutcome convert(const std::vector<std::string>& sources) {
        run.CurrentAction = kConvertAction;
        run.OverwriteAnswer = true;
        return Execute_Procedure(job, sources);
    }
    // Gives the first report only, or an empty text when there is none. A test that runs several
    // conversions must clear ui.messages between them, or it compares the report of an earlier
    // one.
    std::string report() const {
        for (const auto& text : ui.texts())
            if (text.starts_with("An unexpected error")) return text;
        return {};
    }
    TempFolder folder;
    MeshStore store;
    RunState run;
    RecordingUI ui;
    MemoryFileSystem files;
    Job job{store, run, ui, files};
};

TEST_F(DriverFaultTest, DiskFullInTheIncludeKeepsTheEarlierPairAndWritesNoScene) {
    std::string source = folder.write("figure.obj", kSquare);
    const std::string base = folder.file("figure");
    files.files[base + ".inc"] = "earlier include";
    files.files[base + ".pov"] = "earlier scene";
    // The limit is reached while the include is being written, so the fault falls before the
    // scene's turn.
    files.failAfterBytes = 100;
    run.MeshType = 2;
    EXPECT_EQ(convert({source}), RunOutcome::Failed);
    EXPECT_EQ(report(), "An unexpected error was encountered while Writing to POV mesh2 .INC file in WriteuvPOVMesh2 "
                        "procedure : " + base + ".inc: cannot write: No space left on device (the file was left as it was)");
    // Finding the earlier text shows that the bytes written before the fault never reached the
    // final name.
    EXPECT_EQ(files.files[base + ".inc"], "earlier include");
    EXPECT_EQ(files.files[base + ".pov"], "earlier scene");
}

// A file that cannot be closed (put in place) fails the entry: neither of its files replaces the
// earlier one.
TEST_F(DriverFaultTest, CloseFailureKeepsTheEarlierPair) {
    std::string source = folder.write("figure.obj", kSquare);
    const std::string base = folder.file("figure");
    files.files[base + ".inc"] = "earlier include";
    files.files[base + ".pov"] = "earlier scene";
    files.closeFailure = std::errc::io_error;
    EXPECT_EQ(convert({source}), RunOutcome::Failed);
    EXPECT_THAT(report(), StartsWith("An unexpected error was encountered while "));
    EXPECT_THAT(report(), HasSubstr(base));
    EXPECT_THAT(report(), HasSubstr("Input/output error"));
    EXPECT_EQ(files.files[base + ".inc"], "earlier include");
    EXPECT_EQ(files.files[base + ".pov"], "earlier scene");
    // Two entries are the earlier pair; a third would be a leftover of the failed attempt.
    EXPECT_EQ(files.files.size(), 2u);
}

TEST_F(DriverFaultTest, OutputThatCannotBeCreatedEndsTheBatch) {
    std::string first = folder.write("a.obj", kSquare);
    std::string second = folder.write("b.obj", kSquare);
    files.createFailure = std::errc::read_only_file_system;
    EXPECT_EQ(convert({first, second}), RunOutcome::Failed);
    EXPECT_THAT(report(), StartsWith("An unexpected error was encountered while Writing to POV mesh .INC file in "));
    // The batch stops at the first entry: its include is the one named, and b.obj leaves no output
    // either.
    EXPECT_THAT(report(), HasSubstr("a.inc: cannot write: Read-only file system"));
    EXPECT_TRUE(files.files.empty());
    EXPECT_FALSE(run.Busy);
}

TEST_F(DriverFaultTest, SourceRemovedBetweenTheReadersPassesIsReported) {
    std::string source = folder.write("figure.obj", kSquare);
    bool removed = false;
    // The source disappears at the first yield. remove() returns true once it has deleted the
    // file, and the flag then keeps later yields from trying again.
    ui.onServeEvents = [&] {
        if (!removed) removed = std::filesystem::remove(source);
    };
    EXPECT_EQ(convert({source}), RunOutcome::Failed);
    EXPECT_EQ(report(), "An unexpected error was encountered while Reading .OBJ file in ReadOBJ procedure : " + source +
                            " changed while it was read");
    EXPECT_TRUE(files.files.empty());
}

// A file system that runs out of memory when a file is created.
class ExhaustedFileSystem final : public platform::FileSystem {
public:
    // The exception leaves from inside the writer's call, so it reaches the driver as a C++
    // exception and not through the error_code.
    std::unique_ptr<platform::OutputTarget> create(const std::string&, std::error_code&) override { throw std::bad_alloc(); }
};

TEST_F(DriverFaultTest, OutOfMemoryEndsInTheReportNamingTheWriter) {
    std::string source = folder.write("figure.obj", kSquare);
    ExhaustedFileSystem exhausted;
    // Only the file system differs from the fixture's job. The store, run and ui are shared, so
    // report() and the checks on run still apply.
    Job starved{store, run, ui, exhausted};
    run.CurrentAction = kConvertAction;
    EXPECT_EQ(Execute_Procedure(starved, std::vector<std::string>{source}), RunOutcome::Failed);
    // The writer tests its triangles before it opens the file: the procedure entered last is named.
    EXPECT_EQ(report(), "An unexpected error was encountered while Writing to POV mesh .INC file in DegenerateTriangle "
                        "procedure : out of memory");
    // One beep belongs to the report and one to going idle.
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_FALSE(run.Busy);
    EXPECT_EQ(run.CurrentProcedure, "in unspecified");
}

// Nothing has been read, so there is no source folder to write beside and the name stays without a
// path.
TEST_F(DriverFaultTest, ObeseExportBeforeAnyReadWritesAnEmptySceneUnderItsBareName) {
    run.CurrentAction = kObeseAction;
    EXPECT_EQ(Execute_Procedure(job, std::vector<std::string>{}), RunOutcome::Done);
    // The size and the key are asserted first because operator[] below would add an empty entry
    // for a missing name.
    ASSERT_EQ(files.files.size(), 1u);
    ASSERT_TRUE(files.files.contains("Obese.pov"));
    EXPECT_THAT(files.files["Obese.pov"], StartsWith("#declare "));
    // With no faces stored there is nothing to draw a cylinder for, yet the scene still gets its
    // declaration.
    EXPECT_THAT(files.files["Obese.pov"], Not(HasSubstr("cylinder")));
    EXPECT_EQ(report(), "");
}

// A mesh that a writer refuses is named by its file, so that the report can be traced to it.
TEST_F(DriverFaultTest, MeshRefusedByEveryWriterNamesItsSource) {
    const std::string source = folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    run.RemoveDegenerates = false;  // the reader leaves the vertex indices to the writers
    // Type 3 is left out because it has no convert writer that could refuse the mesh.
    for (int16_t meshType : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{4}}) {
        SCOPED_TRACE(meshType);
        run.MeshType = meshType;
        // Without this, report() would return the first round's text, which says "triangle 1" even
        // when type 1 should say "face 1".
        ui.messages.clear();
        EXPECT_EQ(convert({source}), RunOutcome::Failed);
        // The file has two vertices and its face asks for a third, hence the range 1 to 2. Type 1
        // counts whole faces where the others count triangles, and the writer's procedure name is
        // left open.
        EXPECT_THAT(report(), ::testing::EndsWith(" procedure : " + source + ": " + (meshType == 1 ? "face 1" : "triangle 1") +
                                                  " names vertex 3, outside the valid range 1 to 2"));
        EXPECT_TRUE(files.files.empty());
    }
}

}  // namespace
}  // namespace marlquin
