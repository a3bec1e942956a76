// micro: Google Benchmark timings of the hot paths, one section per part of the program.
//
//   build/bench/micro [--benchmark_filter=REGEX]
//
// Each benchmark reports bytes or items per second, so a change shows as a rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "mesh/job.h"
#include "mesh/line_reader.h"
#include "mesh/reversed_faces.h"
#include "mesh/scan.h"
#include "mesh/statement_reader.h"
#include "mesh/triangulate.h"
#include "pov/framing.h"
#include "numbers/to_text.h"
#include "pov/pieces.h"
#include "pov/threaded_writers.h"
#include "tests/support/recording_ui.h"

namespace {

using namespace marlquin;

// ---------------------------------------------------------------------------------------------
// Reading: lines, numbers and indices of OBJ text.

// Lines as a figure export writes them, repeated to a buffer of about `bytes`.
std::string figureLines(std::size_t bytes, std::string_view lineEnd) {
    const char* lines[] = {"v -0.343131 1.103223 -0.147508", "vt 0.004000 0.125000", "vn 0.973045 0.000000 0.230616",
                           "f 1/1/1 2/2/2 29/30/29 28/29/28", "usemtl SkinTorso"};
    std::string text;
    while (text.size() < bytes)
        for (const char* line : lines) text.append(line).append(lineEnd);
    return text;
}

void BM_FindLineEnds(benchmark::State& state) {
    const std::string text = figureLines(std::size_t{1} << 20, state.range(0) ? "\r\n" : "\n");
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* last = text.data() + text.size();
        for (const char* p = text.data(); p != last; ++p) {
            p = findLineEnd(p, last);
            ++lines;
            if (p == last) break;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindLineEnds)->ArgName("crlf")->Arg(0)->Arg(1);

// The line reader over a file in the page cache: reading, splitting and handing out views.
void BM_LineReader(benchmark::State& state) {
    const std::string text = figureLines(std::size_t{8} << 20, state.range(0) ? "\r\n" : "\n");
    const std::string path = (std::filesystem::temp_directory_path() / ("marlquin-micro-" + std::to_string(::getpid()))).string();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    LineReader reader;
    for (auto _ : state) {
        reader.open(path);
        std::string_view line;
        std::size_t lines = 0;
        while (reader.next(line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    reader.close();
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineReader)->ArgName("crlf")->Arg(0)->Arg(1);

// The values of vertex lines: plain decimals, a long mantissa and an exponent form.
void BM_ParseNum(benchmark::State& state) {
    const char* lines[] = {"v -0.343131 1.103223 -0.147508", "v -0.34313100000000001 1.1032230000000001 -0.147508",
                           "v -3.43131e-1 1.103223E+0 -1.47508e-01"};
    const std::string_view line = lines[state.range(0)];
    testing::JobFixture f;
    for (auto _ : state) {
        std::string_view rest = line;
        benchmark::DoNotOptimize(ParseNum(f.job, rest));
        benchmark::DoNotOptimize(ParseNum(f.job, rest));
        benchmark::DoNotOptimize(ParseNum(f.job, rest));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 3));
}
BENCHMARK(BM_ParseNum)->ArgName("plain/long/exponent")->DenseRange(0, 2);

void BM_FetchNumberFrom(benchmark::State& state) {
    testing::JobFixture f;
    const std::string_view corner = "  12345/678/90 ";
    for (auto _ : state) benchmark::DoNotOptimize(FetchNumberFrom(f.job, corner));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FetchNumberFrom);

// The index scan of face corners: short and long plain indices, relative ones and the rare
// decimal form that goes the slow way.
void BM_IndexScan(benchmark::State& state) {
    const char* corners[] = {"28/29/28", "1234567/1234568/1234567", "-4/-4/-4", "2.5/3.5/1e1"};
    const std::string_view corner = corners[state.range(0)];
    for (auto _ : state) {
        const char* p = corner.data();
        const char* last = p + corner.size();
        int32_t sum = takeIndex(p, last);
        sum += takeIndex(++p, last);
        sum += takeIndex(++p, last);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 3));
}
BENCHMARK(BM_IndexScan)->ArgName("short/long/relative/decimal")->DenseRange(0, 3);

// A statement reader's target that keeps nothing, so that only the reading of a line is timed.
struct DiscardingTarget {
    std::size_t corners = 0;
    void enter(std::string_view) {}
    int32_t vertexCount() const { return 100; }
    int32_t uvCount() const { return 100; }
    int32_t normalCount() const { return 100; }
    int32_t faceCount() const { return 0; }
    std::size_t cornerCount() const { return corners; }
    void addVertex(const PointRecord& p) { benchmark::DoNotOptimize(p); }
    void addUV(const UVRecord& uv) { benchmark::DoNotOptimize(uv); }
    void addNormal(const PointRecord& p) { benchmark::DoNotOptimize(p); }
    void addCorner(const Corner& c) {
        benchmark::DoNotOptimize(c);
        ++corners;
    }
    void addFace(std::size_t, int16_t) {}
    void useGroup(std::string_view) {}
    void useMaterial(std::string_view) {}
    bool warningShown() const { return true; }
    void showWarning(std::string, bool) {}
    void missingNormal(int32_t) {}
    template <class MakeText>
    void numbersReadOtherwise(const MakeText&) {}
    void useLibrary(std::string_view) {}
    ReadingSummary& summary() { return summary_; }
    ReadingSummary summary_;
};

// One whole statement line: a vertex, a texture coordinate, a quad of v/vt/vn corners.
void BM_StatementLine(benchmark::State& state) {
    const char* lines[] = {"v -0.343131 1.103223 -0.147508", "vt 0.004000 0.125000", "f 1/1/1 2/2/2 29/30/29 28/29/28"};
    const std::string_view line = lines[state.range(0)];
    DiscardingTarget target;
    StatementReader<DiscardingTarget> statements(target);
    for (auto _ : state) statements.interpret(line);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_StatementLine)->ArgName("v/vt/f")->DenseRange(0, 2);

// ---------------------------------------------------------------------------------------------
// Writing: the number forms and whole mesh includes of each dialect.

// Coordinates as figure files give them (six decimals), and values of fifteen significant digits
// that take the general way.
std::vector<double> valuesToWrite(bool figureLike) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-1, 2);
    std::vector<double> values(4096);
    for (double& value : values) {
        value = coordinate(random);
        if (figureLike) value = std::round(value * 1e6) / 1e6;
    }
    return values;
}

template <char* (*Form)(char*, double)>
void BM_NumberForm(benchmark::State& state) {
    const std::vector<double> values = valuesToWrite(state.range(0) == 0);
    char text[kMaxNumberChars * 8];
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = Form(text, values[i++ & 4095]);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NumberForm<BareNumber>)->ArgName("figure/general")->DenseRange(0, 1);
BENCHMARK(BM_NumberForm<SignedNumber<double>>)->ArgName("figure/general")->DenseRange(0, 1);
BENCHMARK(BM_NumberForm<PrintedNumber<double>>)->ArgName("figure/general")->DenseRange(0, 1);

void BM_WholeNumber(benchmark::State& state) {
    char text[kMaxNumberChars];
    int32_t value = 0;
    for (auto _ : state) {
        char* end = BareNumber(text, value++ & 0xfffff);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_WholeNumber);

// Files that are counted and dropped.
class DroppedFiles final : public platform::FileSystem {
    struct Target final : platform::OutputTarget {
        std::error_code write(const char*, std::size_t) override { return {}; }
        std::error_code close() override { return {}; }
    };

public:
    std::unique_ptr<platform::OutputTarget> create(const std::string&, std::error_code& error) override {
        error.clear();
        return std::make_unique<Target>();
    }
};

// A grid of quads of figure-like values with normals and texture coordinates, in a few materials.
void buildGrid(Job& job, int side) {
    MeshStore& s = job.store;
    InitialiseDataStore(job);
    for (int row = 0; row <= side; ++row)
        for (int col = 0; col <= side; ++col) {
            s.addVertex({std::round(1e6 * col / side) / 1e6, std::round(2e6 * row / side) / 1e6, -0.125});
            s.addNormal({0.6, 0, std::round(-8e5 * col / side) / 1e6});
            s.addUV({std::round(1e6 * col / side) / 1e6, std::round(1e6 * row / side) / 1e6});
        }
    const char* materials[] = {"SkinTorso", "Cloth", "Hair"};
    for (int row = 0; row < side; ++row) {
        const int16_t material = AddMaterial(job, materials[row % 3]);
        for (int col = 0; col < side; ++col) {
            const int32_t a = row * (side + 1) + col + 1;
            s.Faces.push_back({static_cast<int32_t>(s.Corners.size()), 4, material, 0});
            for (int32_t corner : {a, a + 1, a + side + 2, a + side + 1}) s.Corners.push_back({corner, corner, corner});
        }
    }
    MakeTriangleFaces(job);
}

// A whole mesh include of 80000 triangles per iteration, counted in triangles, its lists
// formatted by the writing thread alone or on the workers it takes by default.
void BM_MeshInclude(benchmark::State& state) {
    using Writer = void (*)(Job&, const std::string&, const ListThreads&);
    struct Dialect {
        Writer writer;
        int16_t meshType;
    };
    const Dialect dialects[] = {
        {ExportPOVMeshWith, 0},
        {ExportPOVMeshWith, 1},
        {WriteuvPOVMeshWith, 1},
        {[](Job& job, const std::string& base, const ListThreads& threads) {
             WriteMesh2With(job, base, Mesh2Dialect::MegaPov05, threads);
         },
         2},
        {[](Job& job, const std::string& base, const ListThreads& threads) {
             WriteMesh2With(job, base, Mesh2Dialect::PovRay37, threads);
         },
         4},
    };
    const Dialect& dialect = dialects[state.range(0)];
    const ListThreads threads = state.range(1) ? ListThreads{} : ListThreads{1, std::numeric_limits<int32_t>::max()};
    MeshStore store;
    RunState run;
    testing::RecordingUI ui;
    DroppedFiles files;
    Job job{store, run, ui, files};
    buildGrid(job, 200);
    run.MeshType = dialect.meshType;
    run.Priority = 3000;
    for (auto _ : state) dialect.writer(job, "/dropped/figure", threads);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * store.TriangleCount());
}
BENCHMARK(BM_MeshInclude)
    ->ArgNames({"trimap/uvpov/uvpov-faces/mesh2/pov37", "workers"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The passes over a whole mesh of about a million triangles that the POV-Ray 3.7 dialect adds
// before its lists: the corner check, the search for reversed copies and the camera's framing,
// on one thread or on all.
void BM_Pov37Passes(benchmark::State& state) {
    MeshStore store;
    RunState run;
    testing::RecordingUI ui;
    DroppedFiles files;
    Job job{store, run, ui, files};
    buildGrid(job, 700);
    const unsigned threads = state.range(1) ? 0 : 1;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(checkTriangleCorners(store, threads)); break;
            case 1: benchmark::DoNotOptimize(findReversedCopies(store, threads).faces); break;
            default: benchmark::DoNotOptimize(frameModel(store, CameraView::Automatic, UpAxis::Y, threads).places); break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * store.TriangleCount());
}
BENCHMARK(BM_Pov37Passes)
    ->ArgNames({"check/reversed/framing", "all-threads"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
