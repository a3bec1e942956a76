// The mesh include writers with their long lists formatted on several threads: the same bytes,
// progress calls, messages, stopping points, run state and errors as the writing thread alone,
// whatever the chunks and the workers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "pov/list_writer.h"
#include "pov/threaded_writers.h"
#include "tests/pov/test_meshes.h"

namespace marlquin::testing {
namespace {

const std::string kBase = "/models/figure";
const std::string kInclude = "/models/figure.inc";

constexpr ListThreads kInOrder{1, std::numeric_limits<int32_t>::max()};

struct WriterCase {
    const char* name;
    void (*write)(Job&, const std::string&, const ListThreads&);
    int16_t meshType;
};

const WriterCase kWriters[] = {
    {"mesh2",
     [](Job& job, const std::string& base, const ListThreads& threads) {
         WriteMesh2With(job, base, Mesh2Dialect::MegaPov05, threads);
     },
     2},
    {"pov37_mesh2",
     [](Job& job, const std::string& base, const ListThreads& threads) {
         WriteMesh2With(job, base, Mesh2Dialect::PovRay37, threads);
     },
     4},
    {"trimap", ExportPOVMeshWith, 0},
    {"uvpov_triangles", ExportPOVMeshWith, 1},
    {"uvpov_faces", WriteuvPOVMeshWith, 1},
};

// A grid of quads whose values take every path of the number forms (few decimals, thirds, tiny,
// huge and negative values), in runs of groups and materials, with the odd face the dialects
// treat apart: a corner without a normal, a pentagon, a face of two corners, a face whose
// corners share a position.
void buildGrid(MeshBuilder& mesh, int side) {
    const double odd[] = {1.0 / 3, 1e-7, -2.5e20, 0.125, -1e-4};
    for (int row = 0; row <= side; ++row)
        for (int col = 0; col <= side; ++col) {
            const int k = row * (side + 1) + col;
            mesh.v(0.001 * col, row % 7 == 0 ? odd[k % 5] : 0.5 * row, -0.25 * (k % 11));
            mesh.vn(odd[k % 5], 1, -0.000001 * k);
            mesh.vt(col / double(side), row / 3.0);
        }
    const char* materials[] = {"Skin", "Cloth", "Hair", "skin"};
    for (int row = 0; row < side; ++row) {
        if (row % 5 == 0) mesh.g(row % 10 == 0 ? "body" : "head");
        mesh.usemtl(materials[row % 4]);
        for (int col = 0; col < side; ++col) {
            const int32_t a = row * (side + 1) + col + 1;
            const int32_t b = a + 1;
            const int32_t c = a + side + 2;
            const int32_t d = a + side + 1;
            if (col % 13 == 5)
                mesh.f({{a, a, a}, {b, b, 0}, {c, c, c}, {d, d, d}});
            else if (col % 17 == 3)
                mesh.f({{a, a, a}, {b, b, b}, {c, c, c}, {d, d, d}, {a + 2, a + 2, a + 2}});
            else if (col % 29 == 11)
                mesh.f({{a, a, a}, {b, b, b}});
            else if (col % 31 == 7)
                mesh.f({{a, a, a}, {b, b, b}, {a, a, a}});
            else
                mesh.f({{a, a, a}, {b, b, b}, {c, c, c}, {d, d, d}});
        }
    }
    mesh.triangulate();
}

// What a writer leaves behind.
struct Written {
    std::string text;
    std::string error;
    std::vector<std::pair<int32_t, int32_t>> progress;
    std::vector<std::string> messages;
    std::string_view procedure;
    bool cancelled = false;
};

bool operator==(const Written& a, const Written& b) {
    return a.text == b.text && a.error == b.error && a.progress == b.progress && a.messages == b.messages &&
           a.procedure == b.procedure && a.cancelled == b.cancelled;
}

void PrintTo(const Written& w, std::ostream* os) {
    *os << w.text.size() << " bytes, error \"" << w.error << "\", " << w.progress.size() << " progress calls, "
        << w.messages.size() << " messages, " << w.procedure << (w.cancelled ? ", cancelled" : "");
}

// Where a run goes wrong: Cancel pressed at a progress call, or a vertex that cannot be written.
struct Trouble {
    std::size_t cancelAtCall = 0;  // 1 for the first call; 0 for never
    int32_t badVertex = 0;
    bool everyItemReported = false;  // Priority stays at 10
};

// Writes the grid. Every progress call moves Priority on through a few values, as a user dragging
// the scroll bar would, so that the due counts shift as the file is written.
Written writeGrid(const WriterCase& writer, const ListThreads& threads, Trouble trouble = {}) {
    MemoryJob m;
    buildGrid(m.mesh, 40);
    m.run.MeshType = writer.meshType;
    if (trouble.badVertex != 0) m.store.Vertices[trouble.badVertex].Y = std::numeric_limits<double>::infinity();
    const int16_t priorities[] = {10, 130, 20, 300, 75};
    std::size_t calls = 0;
    m.run.Priority = trouble.everyItemReported ? 10 : 40;
    m.ui.onServeEvents = [&] {
        if (!trouble.everyItemReported) m.run.Priority = priorities[calls % 5];
        if (++calls == trouble.cancelAtCall) m.run.Cancelled = true;
    };
    Written written;
    try {
        writer.write(m.job, kBase, threads);
        written.text = m.file(kInclude);
    } catch (const ConversionError& e) {
        written.error = e.description();
    }
    written.progress = m.ui.progress;
    written.messages = m.ui.texts();
    written.procedure = m.run.CurrentProcedure;
    written.cancelled = m.run.Cancelled;
    return written;
}

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

struct ThreadsCase {
    const char* name;
    ListThreads threads;
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

const ThreadsCase kThreads[] = {
    {"one_worker_chunks_of_one", {1, 0, 1}},
    {"three_workers_chunks_of_seven", {3, 0, 7}},
    {"five_workers_chunks_by_size", {5, 0, 4096, 2000}},
    {"each_chunk_written_alone", {3, 0, 7, 128 << 10, 1}},
    {"many_chunks_written_together", {5, 0, 4096, 1000, 20000}},
    {"default_workers", {0, 0}},
    {"vertices_in_order_triangles_on_workers", {4, 2000, 100}},
};

class OnWorkers : public ::testing::TestWithParam<std::tuple<WriterCase, ThreadsCase>> {
protected:
    const WriterCase& writer() const { return std::get<0>(GetParam()); }
    const ListThreads& threads() const { return std::get<1>(GetParam()).threads; }
};

TEST_P(OnWorkers, WriteWhatTheWritingThreadAloneWrites) {
    const Written expected = writeGrid(writer(), kInOrder);
    ASSERT_EQ(expected.error, "");
    EXPECT_GT(expected.progress.size(), 100u);
    EXPECT_EQ(writeGrid(writer(), threads()), expected);
}

// Cancel at the first progress call, at one part way and at one near the end.
TEST_P(OnWorkers, StopWhereTheWritingThreadAloneStops) {
    const std::size_t calls = writeGrid(writer(), kInOrder).progress.size();
    for (std::size_t at : {std::size_t{1}, calls / 3, calls - 1}) {
        const Written expected = writeGrid(writer(), kInOrder, {at});
        EXPECT_TRUE(expected.cancelled);
        EXPECT_EQ(writeGrid(writer(), threads(), {at}), expected) << "cancelled at call " << at;
    }
}

// Vertex 1000 of 1681 cannot be written: the error comes where it comes in order, after the
// same progress calls, also when every item is reported.
TEST_P(OnWorkers, FailWhereTheWritingThreadAloneFails) {
    for (bool everyItem : {false, true}) {
        const Trouble trouble{0, 1000, everyItem};
        const Written expected = writeGrid(writer(), kInOrder, trouble);
        EXPECT_EQ(expected.error, "Overflow: a number to be written to /models/figure.inc is too large");
        EXPECT_EQ(writeGrid(writer(), threads(), trouble), expected) << "every item reported: " << everyItem;
    }
}

// The error report names the procedure that the writing thread alone would have last entered:
// the mesh2 writer itself, HasNormals before each triangle, or for the face writer the repeat
// test of its faces until a mesh is textured by name.
TEST_P(OnWorkers, ErrorsNameTheProcedureTheyComeIn) {
    const std::string name = writer().name;
    const struct {
        int32_t badVertex;
        std::string_view procedure;
    } cases[] = {
        {5, name == "mesh2"             ? "in WriteuvPOVMesh2"
            : name == "pov37_mesh2"     ? "in WritePOV37Mesh2"
            : name == "uvpov_faces"     ? "in DegenerateTriangle"
                                        : "in HasNormals"},
        {1000, name == "mesh2"          ? "in WriteuvPOVMesh2"
               : name == "pov37_mesh2"  ? "in WritePOV37Mesh2"
               : name == "uvpov_faces"  ? "in StripToAlphaNumerals"
                                        : "in HasNormals"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeGrid(writer(), threads(), {0, c.badVertex}).procedure, c.procedure) << c.badVertex;
}

INSTANTIATE_TEST_SUITE_P(Writers, OnWorkers,
                         ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kThreads)),
                         [](const ::testing::TestParamInfo<OnWorkers::ParamType>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                         });

// The pace of the reports is the writing thread's alone: counting many items at once calls
// ProgressFile exactly where counting them one by one does.
TEST(ProgressPacer, CountingManyAtOnceReportsWhereCountingOneByOneDoes) {
    const int32_t batches[] = {1, 3, 0, 17, 250, 2, 999, 40};
    std::vector<std::pair<int32_t, int32_t>> oneByOne, inBatches;
    for (bool batched : {false, true}) {
        JobFixture f;
        f.run.Priority = 30;
        int calls = 0;
        f.ui.onServeEvents = [&] { f.run.Priority = static_cast<int16_t>(calls++ % 2 == 0 ? 170 : 20); };
        ProgressPacer pacer(f.job, 1312);
        for (int32_t count : batches) {
            if (batched)
                pacer.itemsDone(count);
            else
                for (int32_t i = 0; i < count; ++i) pacer.itemDone();
        }
        (batched ? inBatches : oneByOne) = f.ui.progress;
    }
    EXPECT_EQ(inBatches, oneByOne);
    EXPECT_GT(oneByOne.size(), 10u);
}

}  // namespace
}  // namespace marlquin::testing

namespace marlquin::testing {
namespace {

// A list with one entry slow to format: the writing thread serves events while it waits for the
// worker, writes the same bytes, and a cancel set during such a serving stops the list at the
// next visit, which tests Cancelled. On workers the slow entry lasts until the writing thread has
// served kServings times (a minute at most), however fast this machine formats.
struct SlowList {
    static constexpr int kServings = 4;
    MemoryJob m;
    std::string text;
    int32_t last = 0;
    int visits = 0;
    std::atomic<int> served{0};

    SlowList(const ListThreads& threads, bool cancelWhileWaiting) {
        constexpr int32_t kEntries = 20000, kSlowEntry = 12000;
        const bool onWorkers = threads.smallestList <= kEntries;  // a shorter list is formatted in order
        m.ui.onServeWhileWorking = [&] {
            m.run.Cancelled = m.run.Cancelled || cancelWhileWaiting;
            ++served;
        };
        const int servingsToWaitFor = cancelWhileWaiting ? 1 : kServings;
        OutputFile out(m.job, kInclude, "in WriteuvPOVMesh2");
        ProgressPacer progress(m.job, kEntries);
        ListWriter list(out, progress, threads);
        last = list.writeUntil(
            kEntries,
            [&](LineBuffer& line, int32_t i) {
                if (i == kSlowEntry && onWorkers) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                    while (served < servingsToWaitFor && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                line.line("entry ", Bare{i});
            },
            [&](int32_t) {
                ++visits;
                return m.run.Cancelled;
            });
        out.close();
        text = m.file(kInclude);
    }
};

TEST(ListWriterWaiting, ServesEventsWhileAWorkerFormatsAndKeepsTheBytes) {
    const SlowList alone(kInOrder, false);
    const SlowList onWorkers({2, 0, 64}, false);
    EXPECT_EQ(onWorkers.text, alone.text);
    EXPECT_EQ(alone.m.ui.servingsWhileWorking, 0);
    EXPECT_GE(onWorkers.m.ui.servingsWhileWorking, SlowList::kServings);
}

TEST(ListWriterWaiting, CancelWhileWaitingStopsAtTheNextVisit) {
    const SlowList alone(kInOrder, false);
    const SlowList cancelled({2, 0, 64}, true);
    ASSERT_TRUE(cancelled.m.run.Cancelled);
    EXPECT_LT(cancelled.last, 20000);
    EXPECT_EQ(cancelled.visits, cancelled.last);  // the list stopped at the first visit after the cancel
    const std::string through = "entry " + std::to_string(cancelled.last) + "\r\n";
    EXPECT_EQ(cancelled.text, alone.text.substr(0, alone.text.find(through) + through.size()));
}

}  // namespace
}  // namespace marlquin::testing
