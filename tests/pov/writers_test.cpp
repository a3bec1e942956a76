// The POV-Ray writers: failures naming the file, progress counts, Cancel during a writer's loop,
// bad indices, stores with nothing to write, and the lines, headers and texts each dialect writes.
#include "pov/writers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "pov/pieces.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using Writer = void (*)(Job&, const std::string&);

const std::string kBase = "/models/figure";
const std::string kInclude = "/models/figure.inc";

// Only ConversionError is caught, so an exception of another type escapes and fails the test. The
// text "no error" lets a test ask for success by comparing strings, as the obese scene's index
// test does.
std::string describe(const std::function<void()>& run) {
    try {
        run();
    } catch (const ConversionError& e) {
        return e.description();
    }
    return "no error";
}

// Counts the lines that begin with the given text, not those that merely contain it: "triangle{"
// does not count a line starting "smooth_triangle{". An empty start matches at every line and so
// counts them all.
int countLines(const std::string& text, std::string_view start) {
    int count = 0;
    // Each step lands just past a line end, so the text has to end with "\r\n" for the loop to
    // finish: the last pair then puts the position at text.size().
    for (std::size_t at = 0; at < text.size(); at = text.find("\r\n", at) + 2)
        if (text.compare(at, start.size(), start) == 0) ++count;
    return count;
}

struct WriterCase {
    const char* name;
    Writer writer;
    int16_t meshType;
    const char* file;
    const char* action;
    const char* procedure;  // that a failure to create, write or close the file is reported under
};

// ExportPOVMesh stands here twice because MeshType picks its output: 0 gives the TriMap form and 1
// the uvPOV form, each with its own action text under the same procedure name.
const WriterCase kWriters[] = {
    {"scene", WriteuvPOVHeader, 1, "/models/figure.pov", "Writing to POV scene file", "in WriteuvPOVHeader"},
    {"trimap", ExportPOVMesh, 0, "/models/figure.inc", "Writing to POV TriMap macro mesh .INC file", "in ExportPOVMesh"},
    {"uvpov_triangles", ExportPOVMesh, 1, "/models/figure.inc", "Writing to uvPOV mesh .INC file", "in ExportPOVMesh"},
    {"uvpov_faces", WriteuvPOVMesh, 1, "/models/figure.inc", "Writing to POV mesh .INC file", "in WriteuvPOVMesh"},
    {"mesh2", WriteuvPOVMesh2, 2, "/models/figure.inc", "Writing to POV mesh2 .INC file", "in WriteuvPOVMesh2"},
    {"pov37_mesh2", WritePOV37Mesh2, 4, "/models/figure.inc", "Writing to POV-Ray 3.7 mesh2 .INC file",
     "in WritePOV37Mesh2"},
    {"obese", WritePOV_ObeseFaces, 1, "/models/figureObese.pov", "Writing Obese Faces to POV mesh",
     "in WritePOV_ObeseFaces"},
};

class EveryWriter : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        buildMixedMesh(m.mesh);
        // The type is set for each case before the writer runs, since one function serves two
        // dialects and reads its choice from the run state.
        m.run.MeshType = GetParam().meshType;
    }
    void write() { GetParam().writer(m.job, kBase); }
    MemoryJob m;
};

TEST_P(EveryWriter, CreateFailureNamesTheFileUnderTheWritersTexts) {
    m.files.createFailure = std::errc::permission_denied;
    EXPECT_EQ(describe([&] { write(); }), std::string(GetParam().file) + ": cannot write: Permission denied (the file was left as it was)");
    EXPECT_EQ(m.run.CurrentAction, GetParam().action);
    EXPECT_EQ(m.run.CurrentProcedure, GetParam().procedure);
}

TEST_P(EveryWriter, FullDiskNamesTheFile) {
    // Every write to the Linux device /dev/full fails with "No space left on device", so this
    // error comes from the system and not from a setting of the memory files.
    DeviceFileSystem full("/dev/full");
    // Only the file system is exchanged. The store, run state and display are still those of m,
    // which is why the procedure can be read from m.run afterwards.
    Job job{m.store, m.run, m.ui, full};
    EXPECT_EQ(describe([&] { GetParam().writer(job, kBase); }),
              std::string(GetParam().file) + ": cannot write: No space left on device (the file was left as it was)");
    EXPECT_EQ(m.run.CurrentProcedure, GetParam().procedure) << "not the routine the writer called last";
}

TEST_P(EveryWriter, FailingCloseNamesTheFile) {
    // Creating and writing succeed here, and the error first appears at the close. A writer that
    // ignored the result of closing would report success and fail this test.
    m.files.closeFailure = std::errc::io_error;
    EXPECT_EQ(describe([&] { write(); }), std::string(GetParam().file) + ": cannot write: Input/output error (the file was left as it was)");
    EXPECT_EQ(m.run.CurrentProcedure, GetParam().procedure);
}

TEST_P(EveryWriter, MeshWritersShowTheirFileInTheTitle) {
    write();
    const std::string name = GetParam().name;
    // The default covers the writers that share figure.inc. The scene writer leaves the plain
    // program title, and the obese writer shows a text of its own instead of a file name.
    const char* title = "Writing figure.inc - Marlquin";
    if (name == "scene") title = "Marlquin";
    if (name == "obese") title = "Writing Obese POV - Marlquin";
    EXPECT_EQ(m.run.AppTitle, title);
}

INSTANTIATE_TEST_SUITE_P(Writers, EveryWriter, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& param) { return param.param.name; });

// Root may write into any folder, so each writer runs in a child process that gives that up.
TEST(ReadOnlyFolder, EndsInAnErrorNamingTheFile) {
    TempFolder folder;
    using std::filesystem::perms;
    // Read and enter rights stay while the write right is taken from everybody, so that the
    // failure comes from creating a file in the folder and not from reaching it.
    std::filesystem::permissions(folder.path(), perms::owner_read | perms::owner_exec | perms::group_read |
                                                    perms::group_exec | perms::others_read | perms::others_exec);
    for (const WriterCase& w : kWriters) {
        // The rights are given up in the child alone, so the parent can still remove the folder.
        // The group is changed before the user, because a process that is no longer root may not
        // change its group. Exit code 2 means the change failed, which the expected code 0 turns
        // into a test failure. The description goes to stderr, where the pattern is matched.
        EXPECT_EXIT(
            {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
                JobFixture f;
                MeshBuilder mesh(f.job);
                buildMixedMesh(mesh);
                f.run.MeshType = w.meshType;
                std::fputs(describe([&] { w.writer(f.job, folder.file("figure")); }).c_str(), stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "figure[A-Za-z]*\\.(inc|pov): cannot write: Permission denied \\(the file was left as it was\\)$")
            << w.name;
        EXPECT_FALSE(folder.exists(std::filesystem::path(w.file).filename()));
    }
}

// The progress reports of each writer's loop, with a step of 2 (Priority 20) unless said otherwise.
TEST(WriterProgress, EachWriterCountsItsOwnItems) {
    // The step is a tenth of Priority: 20 reports at every second item, 100 at every tenth. The
    // mesh2 total is 6 + 4 + 4 + 3 + 3 * 9 = 44, so its last report is 40, and no closing report
    // of 44 follows. The 3.7 total is 6 + 9 + 5 + 3 + 27 = 50, a multiple of ten, so there the
    // last report equals the total.
    const struct {
        const char* name;
        Writer writer;
        int16_t meshType;
        int16_t priority;
        // Pairs of items done and items in all, in the order in which they were shown.
        std::vector<std::pair<int32_t, int32_t>> reports;
    } cases[] = {
        // triangles, with a report of 0 before the loop
        {"ExportPOVMesh", ExportPOVMesh, 1, 20, {{0, 9}, {2, 9}, {4, 9}, {6, 9}, {8, 9}}},
        // faces, from the first multiple of the step
        {"WriteuvPOVMesh", WriteuvPOVMesh, 1, 20, {{2, 6}, {4, 6}, {6, 6}}},
        // 6 vertices, 4 normals, 4 coordinates, 3 materials and 3 lines per triangle
        {"WriteuvPOVMesh2", WriteuvPOVMesh2, 2, 100, {{10, 44}, {20, 44}, {30, 44}, {40, 44}}},
        // its lists: 6 vertices, 4 + 5 normals, 4 + 1 coordinates, 3 materials, 3 lines per triangle
        {"WritePOV37Mesh2", WritePOV37Mesh2, 4, 100, {{10, 50}, {20, 50}, {30, 50}, {40, 50}, {50, 50}}},
        {"WritePOV_ObeseFaces", WritePOV_ObeseFaces, 1, 30, {{3, 6}, {6, 6}}},
    };
    for (const auto& c : cases) {
        MemoryJob m;
        buildMixedMesh(m.mesh);
        m.run.MeshType = c.meshType;
        m.run.Priority = c.priority;
        c.writer(m.job, kBase);
        EXPECT_EQ(m.ui.progress, c.reports) << c.name;
    }
}

// The texts of repeated corners are kept per file: a file written after one of another store,
// whose elements have the same numbers and other values, holds its own values.
TEST(CornerTexts, AreThoseOfTheStoreWritten) {
    // Each call builds a store of its own with the same element numbers and other values, so a
    // text kept from the file before would show up as a wrong number in this one.
    const auto written = [](Writer writer, double scale) {
        MemoryJob m;
        m.run.MeshType = 1;
        for (int i = 0; i < 4; ++i) m.mesh.v(scale * i, scale, -scale * i).vn(0, scale, 1).vt(scale, 0.5);
        // The second face uses corners 4, 3 and 2 of the first again, so that there are repeated
        // corners whose texts can be reused.
        m.mesh.f({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}).f({{4, 4, 4}, {3, 3, 3}, {2, 2, 2}});
        m.mesh.triangulate();
        writer(m.job, kBase);
        return m.file(kInclude);
    };
    for (Writer writer : {WriteuvPOVMesh, ExportPOVMesh}) {
        const std::string first = written(writer, 1);
        const std::string other = written(writer, 2);
        EXPECT_NE(other, first);
        // Corner 2 comes from i = 1. With scale 2 its position is (2, 2, -2) and its normal (0, 2,
        // 1), and both are written with the sign of z turned.
        EXPECT_THAT(other, HasSubstr("<2,2,2> <0,2,-1>"));
        // Going back to the first store after the second must give the first bytes again, which
        // shows that nothing carries over in that direction either.
        EXPECT_EQ(written(writer, 1), first);
    }
}

TEST(WriterProgress, Mesh2ReachesItsTotalWithTheLastIndexLine) {
    MemoryJob m;
    buildMixedMesh(m.mesh);
    // A Priority of 10 is a step of one, so each of the 44 items gives a report and the last one
    // can be the total.
    m.run.Priority = 10;
    WriteuvPOVMesh2(m.job, kBase);
    ASSERT_EQ(m.ui.progress.size(), 44u);
    EXPECT_EQ(m.ui.progress.back(), std::make_pair(44, 44));
}

// Cancel pressed while the progress display yields.
class CancelDuringLoop : public ::testing::Test {
protected:
    void SetUp() override {
        buildMixedMesh(m.mesh);
        m.run.Priority = 10;  // a report after every item
    }
    // The hook looks at the report recorded last, so the cancel falls exactly when that count is
    // shown. The test is for equality, which works because the step of one set above skips no
    // count; with a larger step the given count might never come up.
    void cancelAtReport(int32_t done) {
        m.ui.onServeEvents = [this, done] {
            if (m.ui.progress.back().first == done) m.run.Cancelled = true;
        };
    }
    MemoryJob m;
};

TEST_F(CancelDuringLoop, TriangleWriterStopsBeforeTheNextTriangleAndClosesTheBlock) {
    cancelAtReport(2);
    ExportPOVMesh(m.job, kBase);
    const std::string& text = m.file(kInclude);
    // This writer counts triangles, so at report 2 two are written and the third is not begun. The
    // texture line that closes the block must still follow.
    EXPECT_EQ(countLines(text, "smooth_triangle{"), 2);
    EXPECT_THAT(text, EndsWith("\r\nuv_mapping texture{Marlquin_Texture_MarlquinSkin}}\r\n"));
}

TEST_F(CancelDuringLoop, FaceWriterFinishesTheFaceAndTexturesItsBlockByItsMaterial) {
    cancelAtReport(4);
    WriteuvPOVMesh(m.job, kBase);
    const std::string& text = m.file(kInclude);
    // Progress counts faces here, so report 4 comes after four faces, which have given five
    // triangles. The two counts do not overlap, since a line is matched from its start.
    EXPECT_EQ(countLines(text, "smooth_triangle{") + countLines(text, "triangle{"), 5);
    EXPECT_THAT(text, EndsWith("<0,1,0>}\r\nuv_mapping texture{Marlquin_Texture_MarlquinSkinLeft2}}\r\n"));
}

TEST_F(CancelDuringLoop, Mesh2WriterWritesTheWholeFile) {
    cancelAtReport(1);
    WriteuvPOVMesh2(m.job, kBase);
    // Cancel at the first item shortens nothing: 6 vertices, 4 normals, 4 coordinates and three
    // index lists of 9 triangles make 41 lines that start with "<".
    EXPECT_EQ(countLines(m.file(kInclude), "<"), 6 + 4 + 4 + 3 * 9);
    EXPECT_THAT(m.file(kInclude), EndsWith("uv_mapping}\r\n"));
}

TEST_F(CancelDuringLoop, ObeseWriterStopsAfterTheFaceInHand) {
    // A separate job is used because the fixture's mesh is built for the other writers; the
    // fixture's own m stays untouched in this test.
    MemoryJob obese;
    buildObeseMesh(obese.mesh);
    obese.run.Priority = 10;
    obese.ui.onServeEvents = [&] { obese.run.Cancelled = true; };
    WritePOV_ObeseFaces(obese.job, kBase);
    const std::string& text = obese.file("/models/figureObese.pov");
    EXPECT_EQ(countLines(text, "//Face Number "), 1);
    EXPECT_EQ(countLines(text, "cylinder {"), 5);
}

// Indices that name nothing end the writing before any file is made.
struct BadIndexCase {
    const char* name;
    // The order is vertex, texture coordinate, normal: {3, 1, 2} asks for normal 2 of a mesh that
    // has one, and {3, 3, 1} for coordinate 3 of two.
    Corner corner;  // the third corner of the only face
    const char* triangleError;
    const char* faceError;
};

// Each case has a single bad index and valid ones beside it, so the message can name only that
// one. The relative index -4 is reported as it stands, not counted back from the end.
const BadIndexCase kBadIndices[] = {
    {"vertex_0", {0, 1, 1}, "triangle 1 names vertex 0, outside the valid range 1 to 3",
     "face 1 names vertex 0, outside the valid range 1 to 3"},
    {"vertex_past_count", {4, 1, 1}, "triangle 1 names vertex 4, outside the valid range 1 to 3",
     "face 1 names vertex 4, outside the valid range 1 to 3"},
    {"relative_vertex", {-4, 1, 1}, "triangle 1 names vertex -4, outside the valid range 1 to 3",
     "face 1 names vertex -4, outside the valid range 1 to 3"},
    {"normal_past_count", {3, 1, 2}, "triangle 1 names normal 2, outside the valid range 1 to 1",
     "face 1 names normal 2, outside the valid range 1 to 1"},
    {"uv_past_count", {3, 3, 1}, "triangle 1 names texture coordinate 3, outside the valid range 1 to 2",
     "face 1 names texture coordinate 3, outside the valid range 1 to 2"},
};

class BadIndex : public ::testing::TestWithParam<BadIndexCase> {
protected:
    void SetUp() override {
        m.run.RemoveDegenerates = false;  // the repeat test would look the vertices up first
        m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).vn(0, 0, 1).vt(0, 0).vt(1, 0);
        m.mesh.f({{1, 1, 1}, {2, 2, 1}, GetParam().corner}).triangulate();
    }
    MemoryJob m;
};

TEST_P(BadIndex, EndsEveryMeshIncludeWriterBeforeItsFileIsMade) {
    // The face writer checks the corners of the faces and the others those of the triangles, so
    // the same bad corner is reported as "face 1" or "triangle 1".
    const struct {
        Writer writer;
        int16_t meshType;
        bool fromFaces;
    } writers[] = {{ExportPOVMesh, 0, false},   {ExportPOVMesh, 1, false},   {WriteuvPOVMesh, 1, true},
                   {WriteuvPOVMesh2, 2, false}, {WritePOV37Mesh2, 4, false}};
    // One job serves all the writers in turn. That works because none of them may leave a file, so
    // a file found after any of them is that writer's failure.
    for (const auto& w : writers) {
        m.run.MeshType = w.meshType;
        EXPECT_EQ(describe([&] { w.writer(m.job, kBase); }), w.fromFaces ? GetParam().faceError : GetParam().triangleError);
        EXPECT_FALSE(m.has(kInclude));
    }
}

TEST_P(BadIndex, ObeseSceneChecksOnlyTheVerticesItDraws) {
    // The added face has five corners. Face 1 ends in the same bad corner, yet the error names
    // face 2, because a face of three corners is not drawn in this scene.
    m.mesh.f({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, GetParam().corner});
    std::string error = describe([&] { WritePOV_ObeseFaces(m.job, kBase); });
    // The cases with vertex 3 are the ones whose normal or texture coordinate is bad. The scene
    // uses neither, so it is written without an error.
    if (GetParam().corner.vertex == 3)
        EXPECT_EQ(error, "no error");
    else
        EXPECT_EQ(error, "face 2 names vertex " + std::to_string(GetParam().corner.vertex) +
                             ", outside the valid range 1 to 3");
}

INSTANTIATE_TEST_SUITE_P(Indices, BadIndex, ::testing::ValuesIn(kBadIndices),
                         [](const ::testing::TestParamInfo<BadIndexCase>& param) { return param.param.name; });

TEST(BadIndexWording, SaysWhenTheMeshHasNoneOfThatKind) {
    MemoryJob m;
    // Index 0 means that a corner has no normal or coordinate and passes the check. Normal 7 does
    // not, and as there are no normals the message has no valid range to quote.
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).f({{1, 0, 0}, {2, 0, 0}, {3, 0, 7}}).triangulate();
    EXPECT_EQ(describe([&] { WriteuvPOVMesh2(m.job, kBase); }), "triangle 1 names normal 7, but the mesh has no normals");
}

// The corners are checked in chunks of triangles on several threads: the error still names the
// first bad triangle, and each chunk counts toward what the mesh covers.
class LargeMeshCorners : public ::testing::Test {
protected:
    static constexpr int kTriangles = 200000;
    // Every triangle with its normal and texture coordinate, but those given here.
    void build(std::initializer_list<std::pair<int, Corner>> thirdCorners) {
        // All the triangles lie on the same three vertices, and the removal of repeated corners
        // plays no part in what is tested, so it is switched off.
        m.run.RemoveDegenerates = false;
        m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).vn(0, 0, 1).vt(0, 0);
        // Counting starts at 1 to match the numbers in the error texts: each face has three
        // corners and gives one triangle, so face t is triangle t.
        for (int t = 1; t <= kTriangles; ++t) {
            Corner third{3, 1, 1};
            for (const auto& [at, corner] : thirdCorners)
                if (at == t) third = corner;
            m.mesh.f({{1, 1, 1}, {2, 1, 1}, third});
        }
        m.mesh.triangulate();
    }
    MemoryJob m;
};

TEST_F(LargeMeshCorners, TheFirstBadTriangleIsNamedWhateverTheThreads) {
    // The later triangle is listed first and names another normal, 8 instead of 9. A check that
    // reported whichever error a thread met first could name 150001, and the message would show
    // it.
    build({{150001, {3, 1, 8}}, {100001, {3, 1, 9}}});
    for (unsigned threads : {1u, 4u, 16u}) {
        m.run.ThreadsPerFile = static_cast<uint16_t>(threads);
        EXPECT_EQ(describe([&] { WritePOV37Mesh2(m.job, kBase); }), "triangle 100001 names normal 9, outside the valid range 1 to 1")
            << threads << " threads";
    }
}

TEST_F(LargeMeshCorners, ACornerWithoutNormalOrCoordinateCountsInAnyChunk) {
    // Triangle 199999 lacks its texture coordinate and triangle 70000 its normal, far enough apart
    // to fall into different chunks. Index 0 is allowed, so this is a matter of coverage and not
    // an error.
    build({{kTriangles - 1, {3, 0, 1}}, {70000, {3, 1, 0}}});
    for (unsigned threads : {1u, 16u}) {
        const CornerCoverage coverage = checkTriangleCorners(m.store, threads);
        EXPECT_FALSE(coverage.allNormals) << threads << " threads";
        EXPECT_FALSE(coverage.allUVs) << threads << " threads";
        // One bare corner clears allNormals but not anyNormals, so the results of the chunks have
        // to be joined by "and" for the one and by "or" for the other.
        EXPECT_TRUE(coverage.anyNormals) << threads << " threads";
    }
}

TEST(NothingToWrite, MeshIncludeWritersRefuseAStoreWithoutFaces) {
    for (Writer writer : {ExportPOVMesh, WriteuvPOVMesh, WriteuvPOVMesh2, WritePOV37Mesh2}) {
        MemoryJob m;
        m.mesh.v(1, 2, 3);
        EXPECT_EQ(describe([&] { writer(m.job, kBase); }), "no faces to write (it holds 1 point and no faces)");
        EXPECT_FALSE(m.has(kInclude));
    }
}

TEST(NothingToWrite, ObeseSceneKeepsItsHeaderForAStoreWithoutFaces) {
    MemoryJob m;
    WritePOV_ObeseFaces(m.job, kBase);
    const std::string& text = m.file("/models/figureObese.pov");
    // The empty start counts every line, so the header is 12 lines long and nothing comes after
    // it.
    EXPECT_EQ(countLines(text, ""), 12);
    EXPECT_THAT(text, EndsWith("background {rgb<0.5,0.5,0.75>}\r\n"));
}

TEST(NothingToWrite, FacesThatGiveNoTriangleLeaveNoIncludeFile) {
    for (bool removeDegenerates : {true, false}) {
        MemoryJob m;
        m.run.RemoveDegenerates = removeDegenerates;
        m.mesh.v(0, 0, 0).v(1, 0, 0).v(1, 0, 0);
        m.mesh.fan({1, 2});                                // too few corners
        // This face gives no triangle only while repeated corners are removed. With the removal
        // off it would give one, and the store would no longer be without triangles.
        if (removeDegenerates) m.mesh.fan({1, 2, 3});      // two corners at one position
        m.mesh.triangulate();
        for (Writer writer : {ExportPOVMesh, WriteuvPOVMesh, WriteuvPOVMesh2, WritePOV37Mesh2}) {
            EXPECT_EQ(describe([&] { writer(m.job, kBase); }), "no triangles to write") << removeDegenerates;
            EXPECT_FALSE(m.has(kInclude));
        }
        // The two-cornered face brings no "Wrong number of vertices!" message here, unlike in a
        // file that is written: the refusal comes before any face is reported.
        EXPECT_TRUE(m.ui.messages.empty());
    }
}

// A triangle with one corner lacking its normal is flat in every dialect, without a normal looked
// up; it keeps its texture coordinates where the dialect writes them.
TEST(TriangleLines, OneCornerWithoutANormalMakesAFlatTriangle) {
    const struct {
        Writer writer;
        int16_t meshType;
        const char* line;
    } cases[] = {
        {ExportPOVMesh, 0, "\r\ntriangle{<0,0,0>,<1,0,0>,<0,1,0>}\r\n"},
        {ExportPOVMesh, 1, "\r\ntriangle{<0,0,0>,<1,0,0>,<0,1,0>uv_vectors <0,0>,<1,0>,<0,1>}\r\n"},
        {WriteuvPOVMesh, 1, "\r\ntriangle{<0,0,0>,<1,0,0>,<0,1,0>uv_vectors <0,0>,<1,0>,<0,1>}\r\n"},
    };
    for (const auto& c : cases) {
        MemoryJob m;
        m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).vn(0, 0, -1).vt(0, 0).vt(1, 0).vt(0, 1);
        // Only the second corner lacks its normal, so a writer that looked at the first corner
        // alone would make the triangle smooth.
        m.mesh.f({{1, 1, 1}, {2, 2, 0}, {3, 3, 1}}).triangulate();
        m.run.MeshType = c.meshType;
        c.writer(m.job, kBase);
        EXPECT_THAT(m.file(kInclude), HasSubstr(c.line)) << c.meshType;
    }
}

// A zero normal at any corner makes the triangle flat, as a missing one does.
TEST(TriangleLines, AZeroNormalAtAnyCornerMakesAFlatTriangle) {
    const std::string flat = "\r\ntriangle{<0,0,0>,<1,0,0>,<0,1,0>uv_vectors <0,0>,<1,0>,<0,1>}\r\n";
    for (Writer writer : {ExportPOVMesh, WriteuvPOVMesh})
        for (int zeroAt = 0; zeroAt < 3; ++zeroAt) {
            MemoryJob m;
            m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).vn(0, 0, -1).vn(0, 0, 0).vt(0, 0).vt(1, 0).vt(0, 1);
            // Normal 2 is the zero vector. It moves through the three corners, one file for each
            // place, while the other two corners keep the good normal 1.
            int32_t normal[3] = {1, 1, 1};
            normal[zeroAt] = 2;
            m.mesh.f({{1, 1, normal[0]}, {2, 2, normal[1]}, {3, 3, normal[2]}}).triangulate();
            writer(m.job, kBase);
            EXPECT_THAT(m.file(kInclude), HasSubstr(flat)) << "zero normal at corner " << zeroAt + 1;
            EXPECT_THAT(m.file(kInclude), Not(HasSubstr("smooth_triangle"))) << zeroAt + 1;
        }
}

// The scene's first lines name the dialect: the TriMap macros for 0, POV-Ray 3.7 for 4, and the
// MegaPOV version line for every other value, 3 included; the rest is the same for all.
TEST(SceneHeader, FirstLinesNameTheDialect) {
    const std::string megaPov = "#version unofficial MegaPOV 0.5;\r\n";
    const struct {
        int16_t meshType;
        std::string head;
    } cases[] = {{0, "#include \"Trimap.mcr\"\r\n"}, {1, megaPov}, {2, megaPov}, {3, megaPov}, {-1, megaPov}, {5, megaPov},
                 {4, "#version 3.7;\r\nglobal_settings { assumed_gamma 1.0 }\r\n"}};
    auto scene = [](int16_t meshType) {
        MemoryJob m;
        buildBareMesh(m.mesh);
        m.run.MeshType = meshType;
        WriteuvPOVHeader(m.job, kBase);
        return m.file("/models/figure.pov");
    };
    // What follows the version line in the scene for type 1 serves as the measure for the other
    // MegaPOV values.
    const std::string uvPovBody = scene(1).substr(megaPov.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meshType);
        const std::string text = scene(c.meshType);
        EXPECT_EQ(text.substr(0, c.head.size()), c.head);
        // For types 0 and 4 only the first lines are compared. For 1, 2, 3, -1 and 5 the whole
        // remainder must equal the uvPOV scene byte for byte.
        if (c.meshType != 0 && c.meshType != 4) {
            EXPECT_EQ(text.substr(c.head.size()), uvPovBody);
        }
    }
}

// Duplicate corners switched on after the mesh was read (as the options allow before an export):
// the face writer removes the repeat itself and counts it in the run, whatever thread plans it.
TEST(FaceWriterDegenerates, RepeatsRemovedWhileWritingAreCountedInTheRun) {
    MemoryJob m;
    // The removal is off while the mesh is triangulated, so that the repeat of vertices 2 and 3,
    // which share a position, is still in the face when the writer gets it.
    m.run.RemoveDegenerates = false;
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(1, 0, 0).v(0, 1, 0);
    m.mesh.fan({1, 2, 3, 4});
    m.mesh.triangulate();
    m.run.RemoveDegenerates = true;
    // Starting from 5 shows that the writer adds its one repeat to the count, giving 6, and does
    // not set the count afresh.
    m.run.DegenerateCount = 5;
    WriteuvPOVMesh(m.job, kBase);
    EXPECT_EQ(m.run.DegenerateCount, 6);
    EXPECT_EQ(m.run.CurrentProcedure, "in DegenerateTriangle");
    // The writer changes the store itself: the face has lost one of its four corners there, not
    // just in the written text.
    EXPECT_EQ(m.store.Faces[1].NumVertices, 3);
}

TEST(FaceWriterBlocks, ABlockWithoutTrianglesIsLeftOutEntirely) {
    MemoryJob m;
    m.run.RemoveDegenerates = false;
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0);
    // The mesh is not triangulated, because this writer works from the faces and splits them
    // itself.
    m.mesh.g("first").fan({1, 2, 3});
    m.mesh.g("empty").usemtl("Nothing").fan({1, 2});
    m.mesh.g("last").usemtl("Skin").fan({1, 3, 2});
    WriteuvPOVMesh(m.job, kBase);
    // Neither the group "empty" nor the material "Nothing" leaves a trace. The word "Group" stands
    // only before the first block's name, and a face without a material gets the plain texture
    // name with nothing added.
    EXPECT_EQ(m.file(kInclude),
              "#version unofficial MegaPOV 0.5;\r\n"
              "//Group first\r\n//Material \r\nmesh{\r\n"
              "triangle{<0,0,0>,<1,0,0>,<0,1,0>}\r\n"
              "uv_mapping texture{Marlquin_Texture}}\r\n"
              "//last\r\n//Material Skin\r\nmesh{\r\n"
              "triangle{<0,0,0>,<0,1,0>,<1,0,0>}\r\n"
              "uv_mapping texture{Marlquin_Texture_MarlquinSkin}}\r\n");
    EXPECT_THAT(m.ui.texts(), ElementsAre("Wrong number of vertices! (2)"));
}

TEST(FaceWriterBlocks, TheFirstBlockHeldBackKeepsItsFirstFacesNames) {
    MemoryJob m;
    m.run.RemoveDegenerates = false;
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0);
    // The first face has two corners and gives no triangle, so the block is opened only when the
    // second face brings one, and it must still carry the names "arm" and "Skin".
    m.mesh.g("arm").usemtl("Skin").fan({1, 2}).fan({1, 2, 3});
    WriteuvPOVMesh(m.job, kBase);
    EXPECT_THAT(m.file(kInclude), HasSubstr("\r\n//Group arm\r\n//Material Skin\r\nmesh{\r\ntriangle{"));
}

TEST(Output, ANameLongerThanTheBufferArrivesWhole) {
    MemoryJob m;
    const std::string longName(3 << 20, 'g');  // cut in the comment, whole in the texture identifier
    m.mesh.v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).usemtl(longName).fan({1, 2, 3}).triangulate();
    m.run.MeshType = 0;
    ExportPOVMesh(m.job, kBase);
    const std::string head = "mesh{#declare uv_texture = texture {Marlquin_Texture_Marlquin" + longName + "}\r\n";
    // A plain search is compared with npos, so a failure prints a position; a substring matcher
    // would print the whole text of several megabytes.
    EXPECT_NE(m.file(kInclude).find("\r\n" + head), std::string::npos);
}

TEST(Output, AWriteFailureInTheMiddleLeavesTheEarlierFileAndNamesIt) {
    MemoryJob m;
    for (int i = 0; i < 100000; ++i) m.mesh.v(i, 0.5 * i, -0.25 * i);
    m.mesh.fan({1, 2, 3}).triangulate();
    // An include is already there before the run, so the end of the test can tell whether a failed
    // write leaves it untouched.
    m.files.files[kInclude] = "the earlier include";
    // The limit is 1,572,864 bytes, which the 100000 vertex lines exceed. The failure therefore
    // comes while the list is being written, not at the creation or the close.
    m.files.failAfterBytes = 1536 * 1024;
    EXPECT_EQ(describe([&] { WriteuvPOVMesh2(m.job, kBase); }),
              kInclude + ": cannot write: No space left on device (the file was left as it was)");
    EXPECT_EQ(m.files.bytesBeforeFailure, m.files.failAfterBytes) << "the failure came part way";
    EXPECT_EQ(m.file(kInclude), "the earlier include");
}

TEST(Output, AValueTooLargeToWriteIsAnOverflowError) {
    MemoryJob m;
    // Each coordinate is finite, but the width 1e308 - (-1e308) = 2e308 passes the largest double,
    // about 1.8e308, and becomes infinite. The overflow thus arises from a derived number.
    m.mesh.v(1e308, 0, 0).v(-1e308, 0, 0);  // the box is wider than a Double can say
    EXPECT_EQ(describe([&] { WriteuvPOVHeader(m.job, kBase); }),
              "Overflow: a number to be written to /models/figure.pov is too large");
}

}  // namespace
}  // namespace marlquin::testing
