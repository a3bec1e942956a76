// A file read in chunks on several threads must come out exactly as read in order: the store,
// the run state, and every call of the user interface in the same order.
#include "mesh/chunked_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/mesh/obj_files.h"

namespace marlquin {
namespace {

using testing::RecordingUI;
using testing::TempFolder;

// Every call, in order, as one line of text each.
class CallLog : public RecordingUI {
public:
    // One list holds the calls of every kind, so comparing two logs also checks how messages,
    // progress and yields interleave, which separate lists per kind would lose.
    std::vector<std::string> calls;
    std::function<void(std::string_view)> onMessage;  // may set Cancelled, as a window's box could

    // onMessage runs before the base class records the box. A hook therefore finds the current box
    // not yet in messages and has to count it as messages.size() + 1.
    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        calls.push_back("message " + std::string(text));
        if (onMessage) onMessage(text);
        return RecordingUI::message(text, buttons, icon, title);
    }
    void warning(std::string_view text, Place place) override {
        calls.push_back("warning at " + std::string(place.file) + ":" + std::to_string(place.line));
        RecordingUI::warning(text, place);
    }
    void readingSummary(std::string_view summary, std::string_view file) override {
        calls.push_back("summary of " + std::string(file) + ": " + std::string(summary));
    }
    void beep() override { calls.emplace_back("beep"); }
    void setCaption(std::string_view caption) override { calls.push_back("caption " + std::string(caption)); }
    void clearDrawing() override { calls.emplace_back("clear"); }
    void progressFile(int32_t lngDone, int32_t lngOf) override {
        calls.push_back("progress " + std::to_string(lngDone) + "/" + std::to_string(lngOf));
        RecordingUI::progressFile(lngDone, lngOf);
    }
    void serveEvents() override {
        // The base class counts this serving only in the call below, so its number is
        // eventServings + 1 here: the first yield is logged as "serve 1".
        calls.push_back("serve " + std::to_string(eventServings + 1));
        RecordingUI::serveEvents();
    }
};

// What one read leaves behind.
struct Outcome {
    MeshStore store;
    RunState run;
    CallLog ui;
    // The job works on the three members above. Members are initialised in the order they are
    // declared, so the job has to stay below them.
    Job job{store, run, ui};
    // Stays empty when the read ends without a ConversionError, so a read that fails and one that
    // succeeds compare as different.
    std::string error;
};

using Prepare = std::function<void(Outcome&)>;

// A ConversionError is part of the result to compare, so it is kept as text and what the read had
// stored until then stays in the outcome. The store is not reset here: the caller does that first
// if it wants an empty one.
void readInto(Outcome& o, const std::string& path, const ReadingThreads& threads) {
    try {
        ReadOBJ(o.job, path, threads);
    } catch (const ConversionError& e) {
        o.error = e.description();
    }
}

// The sizes are compared first, so the loop cannot run past the end of the shorter list. A failing
// ASSERT leaves only this function: one list reports its first difference, and the caller still
// goes on to the next list.
template <class T, class Same>
void expectSameList(const std::vector<T>& inOrder, const std::vector<T>& chunked, Same same, const char* what) {
    ASSERT_EQ(inOrder.size(), chunked.size()) << what;
    for (std::size_t i = 0; i < inOrder.size(); ++i) ASSERT_TRUE(same(inOrder[i], chunked[i])) << what << " " << i;
}

void expectSameStore(const MeshStore& a, const MeshStore& b) {
    auto samePoint = [](const PointRecord& p, const PointRecord& q) {
        // 0 == -0 is true for doubles, so the sign bit is needed to tell the two zeros apart in X.
        return std::signbit(p.X) == std::signbit(q.X) && p.X == q.X && p.Y == q.Y && p.Z == q.Z;
    };
    expectSameList(a.Vertices, b.Vertices, samePoint, "vertex");
    expectSameList(a.Normals, b.Normals, samePoint, "normal");
    expectSameList(a.UVs, b.UVs, [](const UVRecord& p, const UVRecord& q) { return p.U == q.U && p.V == q.V; }, "uv");
    expectSameList(a.Faces, b.Faces, [](const FaceRecord& p, const FaceRecord& q) {
        return p.firstCorner == q.firstCorner && p.NumVertices == q.NumVertices && p.GroupIndex == q.GroupIndex &&
               p.MaterialIndex == q.MaterialIndex;
    }, "face");
    expectSameList(a.Corners, b.Corners, [](const Corner& p, const Corner& q) {
        return p.vertex == q.vertex && p.uv == q.uv && p.normal == q.normal;
    }, "corner");
    expectSameList(a.Triangles, b.Triangles, [](const TriangleRecord& p, const TriangleRecord& q) {
        return p.corner[0] == q.corner[0] && p.corner[1] == q.corner[1] && p.corner[2] == q.corner[2] &&
               p.GroupIndex == q.GroupIndex && p.MaterialIndex == q.MaterialIndex;
    }, "triangle");
    ASSERT_EQ(a.GroupCount(), b.GroupCount());
    // Names are numbered from 1 and the count leaves out entry 0, hence <= here: with one group,
    // entries 0 and 1 are compared. The index is an int16_t, which ends at 32767.
    for (int g = 0; g <= a.GroupCount(); ++g) EXPECT_EQ(a.Groups[static_cast<int16_t>(g)], b.Groups[static_cast<int16_t>(g)]);
    ASSERT_EQ(a.MaterialCount(), b.MaterialCount());
    for (int m = 0; m <= a.MaterialCount(); ++m) EXPECT_EQ(a.Materials[static_cast<int16_t>(m)], b.Materials[static_cast<int16_t>(m)]);
    // Both arrays list the bounds in the same order, so the index i in a failure means the same
    // bound in each.
    const double boundsA[] = {a.BoundsMaxX, a.BoundsMaxY, a.BoundsMaxZ, a.BoundsMinX, a.BoundsMinY, a.BoundsMinZ};
    const double boundsB[] = {b.BoundsMaxX, b.BoundsMaxY, b.BoundsMaxZ, b.BoundsMinX, b.BoundsMinY, b.BoundsMinZ};
    // The signs are compared apart from the values because 0 and -0 are equal under ==. Such zeros
    // do occur: figure() writes a z of -0.000000 for the first vertex of each ring.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::signbit(boundsA[i]), std::signbit(boundsB[i])) << "bound " << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(boundsA[i], boundsB[i]) << "bound " << i;
    EXPECT_EQ(a.trianglesMadeUpToFace, b.trianglesMadeUpToFace);
    EXPECT_EQ(a.MaterialLibraries, b.MaterialLibraries);
}

// The checks here are EXPECTs, so one failing read shows its differences in error, calls, run
// state and store together. The error and the calls come first, as they tell best where two reads
// parted.
void expectSameOutcome(const Outcome& inOrder, const Outcome& chunked) {
    EXPECT_EQ(inOrder.error, chunked.error);
    EXPECT_EQ(inOrder.ui.calls, chunked.ui.calls);
    EXPECT_EQ(inOrder.run.LineTotal, chunked.run.LineTotal);
    EXPECT_EQ(inOrder.run.MissingNormalCount, chunked.run.MissingNormalCount);
    EXPECT_EQ(inOrder.run.DegenerateCount, chunked.run.DegenerateCount);
    EXPECT_EQ(inOrder.run.CurrentProcedure, chunked.run.CurrentProcedure);
    EXPECT_EQ(inOrder.run.CurrentAction, chunked.run.CurrentAction);
    EXPECT_EQ(inOrder.run.AppTitle, chunked.run.AppTitle);
    EXPECT_EQ(inOrder.run.Cancelled, chunked.run.Cancelled);
    expectSameStore(inOrder.store, chunked.store);
}

// With one thread ChunkedReading::plan gives no plan, whatever the sizes, so this is the plain
// read the others are measured against.
ReadingThreads inOrder() { return {1, 0, 0}; }
// The last 0 lifts the smallest file size for reading in chunks. Without it two threads would read
// these small texts in order, and the comparison would hold without testing anything.
ReadingThreads chunksOf(std::size_t bytes, unsigned threads = 3) { return {threads, 0, bytes, 0}; }

struct ChunkedReadingTest : ::testing::Test {
    TempFolder folder;

    // Reads the text in order and in chunks of each size, each after the same preparation, and compares.
    void expectSameReads(const std::string& text, const Prepare& prepare = {}, int16_t priority = 10) {
        // Two thread counts by four chunk sizes make 8 comparisons, 16 reads for each call. One
        // byte puts a chunk boundary at every place in the text; 1000 bytes leaves many whole
        // lines in a chunk.
        for (unsigned threads : {2u, 3u})
            for (std::size_t chunkBytes : {1, 7, 64, 1000}) {
                SCOPED_TRACE("chunks of " + std::to_string(chunkBytes) + " bytes on " + std::to_string(threads) + " threads");
                Outcome a, b;
                readBoth(text, a, b, inOrder(), chunksOf(chunkBytes, threads), prepare, priority);
                expectSameOutcome(a, b);
                // HasFailure covers the whole test so far, not just this pair. After a first
                // failure, later calls in the same test stop after one comparison, which keeps the
                // report short.
                if (::testing::Test::HasFailure()) return;
            }
    }

    void readBoth(const std::string& text, Outcome& a, Outcome& b, const ReadingThreads& first, const ReadingThreads& second,
                  const Prepare& prepare, int16_t priority) {
        for (auto [outcome, threads] : {std::pair{&a, first}, std::pair{&b, second}}) {
            // The file is written anew for each read, since a hook set by prepare may have changed
            // or removed it during the read before.
            const std::string path = folder.write("figure.obj", text);
            outcome->run.Priority = priority;
            InitialiseDataStore(outcome->job);
            // Prepare runs after the reset, so what it sets in the run state or reads into the
            // store is still there when the read under test begins.
            if (prepare) prepare(*outcome);
            readInto(*outcome, path, threads);
        }
    }
};

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A figure-like file: groups and materials switching, relative indices, comments, all three
// line ends, a byte-order mark and no final line end.
std::string figure(int rings, const char* lineEnd = "\n") {
    // The last hex escape ends at the '#', which is no hex digit; a letter from a to f in its
    // place would be taken into the escape. These two lines have fixed ends, LF and CR LF, so line
    // ends mix whatever lineEnd is.
    std::string text = "\xEF\xBB\xBF# figure\nmtllib figure.mtl\r\n";
    const int around = 6;
    for (int r = 0; r < rings; ++r)
        for (int a = 0; a < around; ++a) {
            // The minus sign is written before the number, so a = 0 gives "-0.000000", a negative
            // zero, and a = 1 gives "-0.125000".
            text += "v " + std::to_string(a - 2.5) + " " + std::to_string(r * 0.25 - 1) + " -" + std::to_string(a * 0.125) + lineEnd;
            text += "vt " + std::to_string(a / 6.0) + " " + std::to_string(r / 8.0) + lineEnd;
            text += "vn 0 " + std::to_string(r) + " 1" + lineEnd;
        }
    // "Skin" and "skin" differ only in case, so the two ways of reading must also agree on whether
    // they are one material or two.
    const char* materials[] = {"Skin", "skin", "Lips", "Nails"};
    for (int r = 0; r + 1 < rings; ++r) {
        // Each third ring names a group and the others a material: r = 0 gives "g part0", 1
        // "usemtl skin", 2 "usemtl Lips", 3 "g part3", 4 "usemtl Skin". Groups and materials so
        // change at different lines, and a chunk may begin under names set in an earlier one.
        text += (r % 3 == 0 ? "g part" + std::to_string(r % 5) : "usemtl " + std::string(materials[r % 4])) + lineEnd;
        text += "\t" + std::string(lineEnd);
        for (int a = 0; a + 1 < around; ++a) {
            // Indices count from 1, ring by ring. For r = 1 and a = 0, v is 7 and the quad is 7,
            // 8, 14, 13. Each vertex has its own vt and vn line, so one number serves for all
            // three parts of a corner.
            int v = r * around + a + 1;
            auto corner = [](int i) { return std::to_string(i) + "/" + std::to_string(i) + "/" + std::to_string(i); };
            // Relative indices count back from the elements read before this line, most of which
            // may lie in other chunks. With 10 rings, -1, -2 and -7 mean vertices 60, 59 and 54.
            // The middle corner has no texture coordinate.
            if (a == 2) text += "f -1/-1/-1 -2//-2 -7/-7/-7 # relative" + std::string(lineEnd);
            else text += "f " + corner(v) + " " + corner(v + 1) + " " + corner(v + around + 1) + " " + corner(v + around) + lineEnd;
        }
    }
    // The last line has no line end, so a caller that appends more text must begin it with one, or
    // its first characters would join this face.
    return text + "f 1 2 3";
}

// While the workers read ahead of the replay, how far they are is shown as lines of the line total:
// from the start of the reading pass, never more than the total and never going back. Chunks of
// 8 MB take the workers longer than the interval at which the waiting shows them.
TEST_F(ChunkedReadingTest, LinesReadAheadAreShownWhileTheReplayWaits) {
    struct AheadLog : CallLog {
        std::vector<std::pair<int32_t, int32_t>> ahead;
        // How far the workers are at a given moment depends on timing, so the values cannot be
        // compared with another read. Only their order and limits are checked below.
        void progressWhileWorking(int32_t lngDone, int32_t lngOf) override { ahead.emplace_back(lngDone, lngOf); }
    };
    // Each line is 8 bytes, so the file has 16,000,000 bytes and fills two chunks of at most
    // 8,388,608.
    const std::string path = folder.write("figure.obj", repeated("v 1 2 3\n", 2'000'000));
    MeshStore store;
    RunState run;
    AheadLog ui;
    Job job{store, run, ui};
    InitialiseDataStore(job);
    ReadOBJ(job, path, chunksOf(8 << 20, 3));
    ASSERT_EQ(store.VertexCount(), 2'000'000);
    ASSERT_FALSE(ui.ahead.empty());
    EXPECT_EQ(ui.ahead.front(), (std::pair<int32_t, int32_t>{0, run.LineTotal}));
    EXPECT_GT(ui.ahead.back().first, 0) << "the workers' lines while they read";
    for (std::size_t i = 1; i < ui.ahead.size(); ++i) {
        EXPECT_EQ(ui.ahead[i].second, run.LineTotal);
        EXPECT_GE(ui.ahead[i].first, ui.ahead[i - 1].first);
        EXPECT_LE(ui.ahead[i].first, run.LineTotal);
    }
}

// Chunks of every size from 1 byte to the whole file: some end inside the face line, inside the
// group name and between the CR and the LF of a pair; each read gives this very store.
TEST_F(ChunkedReadingTest, ChunkBoundariesInsideALineGiveTheSameMesh) {
    const std::string text = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvt 0.5 1\r\nvn 0 0 1\r\ng upper body\r\nusemtl Skin\r\n"
        "f 3/1/1 1/1/1 2/1/1\r\nf 1 2 3";
    const std::string path = folder.write("figure.obj", text);
    // The expected values are written out here rather than taken from a read in order, so a
    // mistake common to both ways of reading would show too.
    for (std::size_t chunkBytes = 1; chunkBytes <= text.size(); ++chunkBytes) {
        SCOPED_TRACE("chunks of " + std::to_string(chunkBytes) + " bytes");
        Outcome o;
        InitialiseDataStore(o.job);
        readInto(o, path, chunksOf(chunkBytes));
        ASSERT_EQ(o.error, "");
        EXPECT_EQ(o.run.LineTotal, 9);
        ASSERT_EQ(o.store.VertexCount(), 3);
        EXPECT_EQ(o.store.Vertices[2].X, 1);
        EXPECT_EQ(o.store.Vertices[3].Y, 1);
        ASSERT_EQ(o.store.UVCount(), 1);
        EXPECT_EQ(o.store.UVs[1].U, 0.5);
        ASSERT_EQ(o.store.GroupCount(), 1);
        EXPECT_EQ(o.store.Groups[1], "upper body");
        ASSERT_EQ(o.store.MaterialCount(), 1);
        EXPECT_EQ(o.store.Materials[1], "Skin");
        ASSERT_EQ(o.store.FaceCount(), 2);
        ASSERT_EQ(o.store.TriangleCount(), 2);
        std::vector<int32_t> vertices, uvs, normals;
        for (int32_t t = 1; t <= 2; ++t)
            for (int k = 0; k < 3; ++k) {
                vertices.push_back(o.store.corner(o.store.Triangles[t], k).vertex);
                uvs.push_back(o.store.corner(o.store.Triangles[t], k).uv);
                normals.push_back(o.store.corner(o.store.Triangles[t], k).normal);
            }
        // The corners keep the order of the face line, so the first triangle starts at vertex 3.
        // The second face gives vertices only, and its missing uv and normal are stored as 0.
        EXPECT_EQ(vertices, (std::vector<int32_t>{3, 1, 2, 1, 2, 3}));
        EXPECT_EQ(uvs, (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
        EXPECT_EQ(normals, (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
        EXPECT_EQ(o.store.Triangles[1].GroupIndex, 1);
        // The second face names no material itself: usemtl holds until the next one, also across a
        // chunk boundary.
        EXPECT_EQ(o.store.Triangles[2].MaterialIndex, 1);
    }
}

TEST_F(ChunkedReadingTest, FigureReadsAsInOrder) {
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        expectSameReads(figure(12, lineEnd));
    }
}

TEST_F(ChunkedReadingTest, WarningsAndTheirOncePerFileRuleAsInOrder) {
    std::string text = figure(4);
    for (int i = 0; i < 14; ++i) text += "\nf 1/1/ 2/2/0 3//";  // more missing normals than boxes
    text += "\nf 1 2\no body\ns 1\nf 1 2 3 x 4\nf" + repeated(" 1", 20001) + "\n";
    const std::string longFace = "f" + repeated(" 1", 32005);
    expectSameReads(text);
    // Which warning a once-per-file rule lets through depends on the line that comes first, so the
    // "o" line and the long face are read in both orders.
    expectSameReads(figure(3) + "\no body\n" + longFace + "\nf 1 2\n");
    expectSameReads(figure(3) + "\n" + longFace + "\no body\n");
}

TEST_F(ChunkedReadingTest, FailingLineEndsTheReadAsInOrder) {
    // Two lines have too few numbers; the others go out of range: 3000000000 is above the int32_t
    // maximum of 2147483647, -2147483649 is one below its minimum, and 1e999 is too large for a
    // double. The figure after the bad line may already have been read by a worker, yet must leave
    // no trace.
    for (const char* bad : {"v 1 2", "vt 0.5", "f 1 3000000000 1", "v 1 1e999 0", "f 1//-2147483649"}) {
        SCOPED_TRACE(bad);
        expectSameReads(figure(5) + "\n" + bad + "\n" + figure(2));
    }
    expectSameReads(figure(3) + "\nf 1 2 99\n");  // fails in the triangulation
}

TEST_F(ChunkedReadingTest, TooManyNamesFailAsInOrder) {
    std::string text;
    // 32768 names are one more than an int16_t index can number. The text is about 380 KB, so it
    // is read once each way in 4096-byte chunks instead of through the 16 reads of
    // expectSameReads.
    for (int i = 1; i <= 32768; ++i) text += "g part" + std::to_string(i) + "\n";
    Outcome a, b;
    readBoth(text, a, b, inOrder(), chunksOf(4096), {}, 3000);
    expectSameOutcome(a, b);
    // Makes sure that both reads failed at the group names, and not alike for some other reason.
    EXPECT_EQ(b.run.CurrentProcedure, "in AddGroup");
}

TEST_F(ChunkedReadingTest, CancelAtAnyYieldAsInOrder) {
    // Chunks of comments only, after a line that names a known group, keep the procedure named last.
    const std::string text = figure(8) + "\ng part0\nv 1 2 3\n" + repeated("# a comment line that fills chunks\n", 40) + figure(2);
    // This read only counts the yields. It uses the priority that expectSameReads takes by
    // default, so that the loop below reaches each yield of the reads it compares.
    Outcome whole;
    whole.run.Priority = 10;
    readInto(whole, folder.write("figure.obj", text), inOrder());
    for (int at = 1; at <= whole.ui.eventServings; ++at) {
        SCOPED_TRACE("cancel at yield " + std::to_string(at));
        expectSameReads(text, [at](Outcome& o) {
            // The hook lives in the outcome it refers to, so the reference stays valid, and each
            // read is cancelled by its own count of yields.
            o.ui.onServeEvents = [&o, at] {
                if (o.ui.eventServings == at) o.run.Cancelled = true;
            };
        });
    }
}

TEST_F(ChunkedReadingTest, CancelDuringAMessageBoxAsInOrder) {
    std::string text = figure(6);
    // Twelve lines lack normals, more than the ten boxes shown for them, so cancelling is tried up
    // to and around the point where the boxes stop. Three corners of each line lack one, so a
    // cancel can fall inside a line.
    for (int i = 0; i < 12; ++i) text += "\nf 1/1/ 2/2/ 3/3/ 4/4/1";
    for (int at = 1; at <= 12; ++at) {
        SCOPED_TRACE("cancel at box " + std::to_string(at));
        expectSameReads(text, [at](Outcome& o) {
            o.ui.onMessage = [&o, at](std::string_view) {
                // For at = 1 the list is still empty when the hook runs, as the box is recorded
                // only afterwards.
                if (o.ui.messages.size() + 1 == static_cast<std::size_t>(at)) o.run.Cancelled = true;
            };
        });
    }
}

// The file is changed at the one yield between the two passes (the sizing pass has no other
// yield with this priority).
TEST_F(ChunkedReadingTest, FileChangedBetweenThePassesReadsAsInOrder) {
    const std::string text = figure(8);
    // Turning each 5 into a 6 keeps the length, the lines and the kind of each statement, so the
    // counts of the first pass still fit while coordinates and indices differ.
    std::string sameShapeOtherValues = text;
    for (char& c : sameShapeOtherValues)
        if (c == '5') c = '6';
    // Turns the 48 vertex lines into face lines of the same length: the file size and the line
    // count stay, but the first pass's count of vertices is wrong.
    std::string otherStatements = text;
    for (std::size_t at = otherStatements.find("\nv "); at != std::string::npos; at = otherStatements.find("\nv ", at + 1))
        otherStatements[at + 1] = 'f';
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
    } changes[] = {
        {"shortened", [&](const std::string& path) { std::filesystem::resize_file(path, text.size() / 2); }},
        {"grown", [&](const std::string& path) { folder.write("figure.obj", text + "\nv 9 9 9\nf -1 -2 -3\n"); (void)path; }},
        {"same shape, other values", [&](const std::string&) { folder.write("figure.obj", sameShapeOtherValues); }},
        {"other statements", [&](const std::string&) { folder.write("figure.obj", otherStatements); }},
        {"removed", [&](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        expectSameReads(text, [&](Outcome& o) {
            o.ui.onServeEvents = [&o, &change, this] {
                // Only the first yield applies the change, so the file stays as changed for the
                // rest of this read.
                if (o.ui.eventServings == 1) change.apply(folder.file("figure.obj"));
            };
        }, 3000);
    }
}

TEST_F(ChunkedReadingTest, SecondFileWithoutAResetAsInOrder) {
    const std::string first = folder.write("first.obj", figure(5));
    expectSameReads(figure(4) + "\nf -1 -2 -3 1\n", [&](Outcome& o) {
        // Both outcomes read the first file in order, so they start the second alike, on a store
        // that already holds 30 vertices. Relative indices and counts in the chunks have to build
        // on these.
        ReadOBJ(o.job, first, inOrder());
        // Drops the first file's calls, so that the logs compared cover the second file only.
        o.ui.calls.clear();
    });
}

TEST_F(ChunkedReadingTest, RandomTextsReadAsInOrder) {
    // The seed is fixed and the C++ standard defines the output of mt19937. Using % instead of a
    // library distribution, whose results may differ between libraries, gives the same texts
    // everywhere, so a failing round can be repeated.
    std::mt19937 random(5);
    // The pieces are mostly parts of statements, so that joined at random they form broken
    // numbers, corners and line ends as well as valid lines; "\r" followed by "\n" makes a pair
    // out of two pieces.
    const std::vector<std::string> pieces = {"v ", "vt ", "vn ", "f ", "g ", "usemtl ", "o ", "# ", "1", "-2", "0.5", "3/", "/",
                                             "//", " ", "\t", "\n", "\r\n", "\r", "e5", "x", "#", "7/8/9 ",
                                             "mtllib a.mtl\n", "s 1\n", "\\\n", ",5"};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string text = figure(3) + "\n";
        const int count = static_cast<int>(random() % 600);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        expectSameReads(text);
        if (HasFailure()) return;
    }
}

TEST_F(ChunkedReadingTest, DegenerateRemovalOffAsInOrder) {
    // The first added face repeats a corner, which must now be kept. The second names vertex 99 of
    // 36.
    expectSameReads(figure(6) + "\nf 1 1 2 3\nf 1 2 99\n", [](Outcome& o) { o.run.RemoveDegenerates = false; });
}

// The chunks really are read and replayed, not handed back to reading in order.
TEST(ChunkedReading, CleanFileIsReadWholeInChunks) {
    TempFolder folder;
    const std::string path = folder.write("figure.obj", figure(10, "\r\n"));
    testing::JobFixture f;
    InitialiseDataStore(f.job);
    LineReader file;
    file.open(path);
    std::optional<ChunkedReading> chunks = ChunkedReading::plan(file, chunksOf(100, 4));
    ASSERT_TRUE(chunks.has_value());
    int32_t lines = 0;
    ElementTally tally;
    std::optional<ReadingResumes> sized = chunks->sizingPass(f.job, file, "figure.obj", lines, tally);
    ASSERT_TRUE(sized.has_value());
    // The offset is where reading in order would have to take over. At the end of the file nothing
    // is left for it, so the chunks covered the whole pass.
    EXPECT_EQ(sized->offset, file.fileSize());
    EXPECT_EQ(tally.vertices, 60u);
    // The sizing pass hands its line count back through lines; this test calls the passes itself
    // and so sets the total by hand before the second.
    f.run.LineTotal = lines;
    file.open(path);
    // The file has been opened again since it was sized, so whether the plan still fits it is
    // asked before the chunks are read.
    ASSERT_TRUE(chunks->fits(file));
    ReadingState state;
    std::optional<ReadingResumes> read = chunks->read(f.job, state, file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->offset, file.fileSize());
    EXPECT_EQ(read->linesBefore, lines);
    EXPECT_EQ(f.store.VertexCount(), 60);
    // Ten rings have 9 gaps of 5 faces each, and the closing "f 1 2 3" adds one: 46.
    EXPECT_EQ(f.store.FaceCount(), 9 * 5 + 1);
}

TEST(ChunkedReading, SmallOrSingleThreadedReadsStayInOrder) {
    TempFolder folder;
    LineReader file;
    file.open(folder.write("figure.obj", figure(10)));
    EXPECT_FALSE(ChunkedReading::plan(file, ReadingThreads{}).has_value());  // below the smallest file
    EXPECT_FALSE(ChunkedReading::plan(file, ReadingThreads{2, 0, 100}).has_value());  // below the smallest for two
    EXPECT_TRUE(ChunkedReading::plan(file, ReadingThreads{2, 0, 100, 0}).has_value());
    // A size limit of 0 does not help a single thread: with one thread the read stays in order.
    EXPECT_FALSE(ChunkedReading::plan(file, ReadingThreads{1, 0, 100, 0}).has_value());
    // The default limit that turned two threads away above lets three through for the same file,
    // so it depends on the number of threads.
    EXPECT_TRUE(ChunkedReading::plan(file, ReadingThreads{3, 0, 100}).has_value());
}

}  // namespace
}  // namespace marlquin
