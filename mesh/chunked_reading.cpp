#include "mesh/chunked_reading.h"

#include <algorithm>
#include <limits>

#include "run/chunk_workers.h"

namespace marlquin {

namespace {

constexpr unsigned kChunksPerThread = 4;  // so that threads finishing early find more work
constexpr uint64_t kSmallestChunk = uint64_t{1} << 20;
constexpr uint64_t kLargestChunk = uint64_t{4} << 20;
constexpr std::size_t kLineStartWindow = 64 * 1024;  // a cut is made only where a line ends this near
constexpr std::size_t kPartBlockSize = 128 * 1024;
constexpr std::size_t kMostCount = std::numeric_limits<int32_t>::max();

using Chunk = ChunkedReading::Chunk;
using Event = ChunkedReading::Event;

// The file changed between the passes: the chunk holds other lines than were sized.
struct ChunkChanged {};

// The bounding box grows by the chunk's first vertices as it grows when they are stored in order.
void widenBoundsBy(MeshStore& s, const Chunk& chunk, int32_t vertices) {
    const PointRecord* first = s.Vertices.data() + chunk.before.vertices + 1;
    for (const PointRecord* v = first; v != first + vertices; ++v) s.widenBounds(*v);
}

template <class T>
void release(std::vector<T>& list) { std::vector<T>().swap(list); }

// A statement reader's target that only counts the corners of face lines, so that the reading
// pass can put every chunk's corners in their places in the store at once.
class CornerCounter {
public:
    static constexpr bool kCountsOnly = true;
    explicit CornerCounter(std::size_t& corners) : corners_(corners) {}
    void enter(std::string_view) {}
    int32_t vertexCount() const { return 0; }
    int32_t uvCount() const { return 0; }
    int32_t normalCount() const { return 0; }
    int32_t faceCount() const { return 0; }
    std::size_t cornerCount() const { return 0; }
    void addCorner(const Corner&) { ++corners_; }
    void addFace(std::size_t, int16_t) {}
    bool warningShown() const { return true; }
    void showWarning(std::string, bool) {}
    void missingNormal(int32_t) {}
    ReadingSummary& summary() { return summary_; }
    // Never called for a face line:
    void addVertex(const PointRecord&) {}
    void addUV(const UVRecord&) {}
    void addNormal(const PointRecord&) {}
    void useGroup(std::string_view) {}
    void useMaterial(std::string_view) {}
    void useLibrary(std::string_view) {}
    template <class MakeText>
    void numbersReadOtherwise(const MakeText&) {}

private:
    std::size_t& corners_;
    ReadingSummary summary_;  // the reading pass makes the one that counts
};

// A face line that fails counts the corners before the failure; the reading pass fails on it too
// and hands the chunk back to reading in order.
void countCorners(StatementReader<CornerCounter>& faces, std::string_view line) {
    try {
        faces.carryOut(Statement::Face, line);
    } catch (const ConversionError&) {
    }
}

// A statement reader's target that writes one chunk's elements into the store's positions
// kept for them and records everything else the chunk does as events.
class ChunkTarget {
public:
    ChunkTarget(Chunk& chunk, MeshStore& s, int16_t priority)
        : c_(chunk),
          vertices_(s.Vertices.data() + chunk.before.vertices + 1),
          uvs_(s.UVs.data() + chunk.before.textureCoordinates + 1),
          normals_(s.Normals.data() + chunk.before.normals + 1),
          faces_(s.Faces.data() + chunk.before.faces + 1),
          corners_(s.Corners.data() + chunk.before.corners),
          priority_(priority),
          untilProgress_(linesUntilYield(priority, static_cast<int32_t>(chunk.before.lines))),
          linesDone_(static_cast<int32_t>(chunk.before.lines)) {}

    void beginLine() {
        line_ = linesDone_ + 1;
        lineEvents_ = c_.events.size();
    }
    void endLine() {
        linesDone_ = line_;
        if (--untilProgress_ == 0) {
            untilProgress_ = priority_;
            record(Event::Kind::Progress, linesDone_);
        }
        for (std::size_t i = lineEvents_; i < c_.events.size(); ++i) c_.events[i].afterLine = c_.counts;
    }
    bool readAsSized() const {
        const ElementTally& t = c_.tally;
        return static_cast<std::size_t>(linesDone_) - c_.before.lines == t.lines && taken(c_.counts.vertices, t.vertices) &&
               taken(c_.counts.uvs, t.textureCoordinates) && taken(c_.counts.normals, t.normals) &&
               taken(c_.counts.faces, t.faces) && taken(c_.counts.corners, t.corners);
    }

    void enter(std::string_view procedure) { c_.counts.procedure = procedure; }
    int32_t vertexCount() const { return static_cast<int32_t>(c_.before.vertices) + c_.counts.vertices; }
    int32_t uvCount() const { return static_cast<int32_t>(c_.before.textureCoordinates) + c_.counts.uvs; }
    int32_t normalCount() const { return static_cast<int32_t>(c_.before.normals) + c_.counts.normals; }
    int32_t faceCount() const { return static_cast<int32_t>(c_.before.faces) + c_.counts.faces; }
    std::size_t cornerCount() const { return c_.before.corners + static_cast<std::size_t>(c_.counts.corners); }

    void addVertex(const PointRecord& v) { vertices_[take(c_.counts.vertices, c_.tally.vertices)] = v; }
    void addUV(const UVRecord& uv) { uvs_[take(c_.counts.uvs, c_.tally.textureCoordinates)] = uv; }
    void addNormal(const PointRecord& n) { normals_[take(c_.counts.normals, c_.tally.normals)] = n; }
    void addCorner(const Corner& corner) { corners_[take(c_.counts.corners, c_.tally.corners)] = corner; }
    void addFace(std::size_t firstCorner, int16_t corners) {
        faces_[take(c_.counts.faces, c_.tally.faces)] = {static_cast<int32_t>(firstCorner), corners, c_.material, c_.group};
    }
    void useGroup(std::string_view name) {
        enter("in AddGroup");
        c_.group = useName(c_.groups, name, Event::Kind::NewGroup);
    }
    void useMaterial(std::string_view name) {
        enter("in AddMaterial");
        c_.material = useName(c_.materials, name, Event::Kind::NewMaterial);
    }
    bool warningShown() const { return !c_.warning.empty(); }
    void showWarning(std::string text, bool beep) {
        c_.warning = std::move(text);
        c_.warningBeeps = beep;
        record(Event::Kind::Warning, 0);
    }
    void missingNormal(int32_t face) {
        raise(c_.counts.missingNormals, "the missing normal count");
        // No file shows more boxes than this, so the chunk's later ones are only counted.
        if (c_.counts.missingNormals <= kMissingNormalBoxes) record(Event::Kind::MissingNormal, face);
    }
    template <class MakeText>
    void numbersReadOtherwise(const MakeText& makeText) {
        // As for missing normals, the text of a box no file shows is not made.
        if (++c_.counts.numberWarnings <= kNumberWarningBoxes) recordText(Event::Kind::NumberWarning, makeText());
    }
    void useLibrary(std::string_view text) { recordText(Event::Kind::Library, std::string(text)); }
    ReadingSummary& summary() { return c_.summary; }

private:
    static bool taken(int32_t count, std::size_t sized) { return static_cast<std::size_t>(count) == sized; }
    static int32_t take(int32_t& count, std::size_t sized) {
        if (taken(count, sized)) throw ChunkChanged();
        return count++;
    }
    int16_t useName(NameList& names, std::string_view name, Event::Kind kind) {
        const int16_t known = names.count();
        const int16_t position = names.add(name);
        if (position > known) record(kind, position);
        return position;
    }
    void record(Event::Kind kind, int32_t value) { c_.events.push_back({kind, line_, value, {}}); }
    void recordText(Event::Kind kind, std::string text) {
        record(kind, static_cast<int32_t>(c_.texts.size()));
        c_.texts.push_back(std::move(text));
    }

    Chunk& c_;
    PointRecord* const vertices_;
    UVRecord* const uvs_;
    PointRecord* const normals_;
    FaceRecord* const faces_;
    Corner* const corners_;
    const int16_t priority_;
    int32_t untilProgress_;
    int32_t linesDone_;
    int32_t line_ = 0;
    std::size_t lineEvents_ = 0;
};

}  // namespace

ChunkedReading::ChunkedReading(const LineReader& file, std::vector<uint64_t> starts, unsigned threads)
    : fileSize_(file.fileSize()), firstLine_(file.firstLineOffset()), threads_(threads), chunks_(starts.size()) {
    for (std::size_t k = 0; k < starts.size(); ++k) {
        chunks_[k].first = starts[k];
        chunks_[k].last = k + 1 < starts.size() ? starts[k + 1] : fileSize_;
    }
}

std::optional<ChunkedReading> ChunkedReading::plan(const LineReader& file, const ReadingThreads& how) {
    const unsigned threads = threadsFor(how.threads);
    const std::size_t smallest = threads >= kFewestThreadsForChunks ? how.smallestFile : std::max(how.smallestFile, how.smallestFileForTwo);
    if (threads < 2 || !file.isRegularFile() || file.fileSize() < smallest) return std::nullopt;
    const uint64_t bytes = file.fileSize() - file.firstLineOffset();
    const uint64_t chunkBytes =
        how.chunkBytes != 0 ? how.chunkBytes : std::clamp(bytes / (threads * kChunksPerThread), kSmallestChunk, kLargestChunk);
    std::vector<uint64_t> starts{file.firstLineOffset()};
    for (uint64_t nominal = starts[0] + chunkBytes; nominal < file.fileSize(); nominal += chunkBytes) {
        std::optional<uint64_t> start = file.lineStartFrom(nominal, kLineStartWindow);
        if (start && *start > starts.back() && *start < file.fileSize()) starts.push_back(*start);
    }
    if (starts.size() < 2) return std::nullopt;
    return ChunkedReading(file, std::move(starts), threads);
}

// Opens the part of the file that the chunk was cut as; false when the file no longer begins
// lines at its ends.
bool ChunkedReading::openChunk(const LineReader& file, const Chunk& chunk, LineReader& part) {
    if (!file.beginsLine(chunk.first) || !file.beginsLine(chunk.last)) return false;
    part.openPart(file, chunk.first, chunk.last, kPartBlockSize);
    return true;
}

void ChunkedReading::sizeChunk(const LineReader& file, Chunk& chunk, LineReader& part) {
    try {
        if (!openChunk(file, chunk, part)) return;
        CornerCounter counter(chunk.tally.corners);
        StatementReader<CornerCounter> faces(counter);
        std::string_view line;
        while (part.next(line)) {
            ++chunk.tally.lines;
            const std::string_view trimmed = trimBlanks(line);
            const Statement statement = statementOf(trimmed);
            chunk.tally.add(statement);
            if (statement == Statement::Face) countCorners(faces, trimmed);
        }
        chunk.sized = !part.endedEarly();
    } catch (...) {
        chunk.sized = false;  // sizing in order meets the same failure and reports it
    }
}

std::optional<ReadingResumes> ChunkedReading::sizingPass(Job& job, const LineReader& file,
                                                         const std::string& fileTitle, int32_t& lines,
                                                         ElementTally& tally) {
    lines = 0;
    if (job.run.Cancelled) return std::nullopt;
    std::vector<LineReader> parts(threads_);
    ChunkWorkers workers(
        chunks_.size(), threads_, [&](std::size_t k, unsigned worker) { sizeChunk(file, chunks_[k], parts[worker]); },
        servingEventsOf(job));
    const int16_t priority = job.run.Priority;
    uint64_t nextYield = priority > 0 ? static_cast<uint64_t>(priority) : UINT64_MAX;
    std::size_t sized = 0;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        workers.waitFor(k);
        Chunk& chunk = chunks_[k];
        if (!chunk.sized) return ReadingResumes{chunk.first, lines};
        chunk.before.lines = sized;
        sized += chunk.tally.lines;
        for (; nextYield <= sized; nextYield += static_cast<uint64_t>(priority)) {
            if (nextYield > kMostCount) failOverflow("the line count");
            job.ui.clearDrawing();
            job.ui.setCaption(std::to_string(nextYield) + " Sizing " + fileTitle + " - " + std::string(kProgramTitle));
            job.ui.serveEvents();
            if (job.run.Cancelled) {
                lines = static_cast<int32_t>(nextYield);
                return std::nullopt;
            }
        }
        if (sized > kMostCount) failOverflow("the line count");
        lines = static_cast<int32_t>(sized);
        tally += chunk.tally;
    }
    return ReadingResumes{fileSize_, lines};  // reading in order takes what the file has grown by
}

bool ChunkedReading::fits(const LineReader& file) const {
    return std::all_of(chunks_.begin(), chunks_.end(), [](const Chunk& c) { return c.sized; }) && file.isRegularFile() &&
           file.fileSize() == fileSize_ && file.firstLineOffset() == firstLine_;
}

// Gives each chunk its element numbers and makes room for every element in the store; false
// when the counts would overflow, which reading in order reports at the line where it happens.
bool ChunkedReading::prepareStore(MeshStore& s, const std::function<void()>& serve) {
    ElementTally before;
    before.vertices = static_cast<std::size_t>(s.VertexCount());
    before.textureCoordinates = static_cast<std::size_t>(s.UVCount());
    before.normals = static_cast<std::size_t>(s.NormalCount());
    before.faces = static_cast<std::size_t>(s.FaceCount());
    before.corners = s.Corners.size();
    for (Chunk& chunk : chunks_) {
        const std::size_t lines = chunk.before.lines;
        chunk.before = before;
        chunk.before.lines = lines;
        before += chunk.tally;
    }
    if (std::max({before.vertices, before.textureCoordinates, before.normals, before.faces, before.corners}) > kMostCount)
        return false;
    // Filling this much memory takes a while, which the window spends serving its events.
    const ListGrowth lists[] = {growthOf(s.Vertices, before.vertices + 1), growthOf(s.UVs, before.textureCoordinates + 1),
                                growthOf(s.Normals, before.normals + 1), growthOf(s.Faces, before.faces + 1),
                                growthOf(s.Corners, before.corners)};
    growLists(lists, threads_, serve);
    return true;
}

void ChunkedReading::readChunk(const LineReader& file, Chunk& chunk, LineReader& part, MeshStore& store, int16_t priority,
                               std::atomic<uint64_t>& linesRead) {
    constexpr uint32_t kLinesBetweenCounts = 4096;  // few enough additions that the threads never wait on them
    uint32_t uncounted = 0;
    struct CountTheRest {
        std::atomic<uint64_t>& lines;
        uint32_t& uncounted;
        ~CountTheRest() { lines.fetch_add(uncounted, std::memory_order_relaxed); }
    } countTheRest{linesRead, uncounted};
    try {
        if (!openChunk(file, chunk, part)) return;
        ChunkTarget target(chunk, store, priority);
        StatementReader<ChunkTarget> reader(target);
        std::string_view line;
        while (part.next(line)) {
            target.beginLine();
            reader.interpret(trimBlanks(line));
            target.endLine();
            if (++uncounted == kLinesBetweenCounts) {
                linesRead.fetch_add(uncounted, std::memory_order_relaxed);
                uncounted = 0;
            }
        }
        chunk.clean = !part.endedEarly() && target.readAsSized();
    } catch (...) {
        chunk.clean = false;  // reading in order meets the same failure and reports it
    }
}

std::optional<ReadingResumes> ChunkedReading::read(Job& job, ReadingState& state, const LineReader& file) {
    MeshStore& s = job.store;
    // While the workers read, the lines they have read so far show how far the reading is; the
    // replay of each chunk's own progress calls follows behind them.
    std::atomic<uint64_t> linesRead{0};
    const int32_t lineTotal = job.run.LineTotal;
    auto showLinesRead = [&] {
        const uint64_t read = std::min<uint64_t>(linesRead.load(std::memory_order_relaxed), static_cast<uint64_t>(lineTotal));
        job.ui.progressWhileWorking(static_cast<int32_t>(read), lineTotal);
    };
    if (!prepareStore(s, showLinesRead)) return ReadingResumes{chunks_[0].first, 0};
    showLinesRead();  // the reading pass has begun, though its first progress call may come late
    const int16_t priority = job.run.Priority;
    std::vector<LineReader> parts(threads_);
    ChunkWorkers workers(
        chunks_.size(), threads_,
        [&](std::size_t k, unsigned worker) { readChunk(file, chunks_[k], parts[worker], s, priority, linesRead); },
        showLinesRead);
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        workers.waitFor(k);
        Cut cut;
        switch (replay(job, state, chunks_[k], cut)) {
            case Replayed::Whole: break;
            case Replayed::Cancelled:
                workers.stop();
                keepUpTo(job, state, chunks_[k], cut);
                return std::nullopt;
            case Replayed::Refused:
                workers.stop();
                truncateBefore(s, chunks_[k]);
                return ReadingResumes{chunks_[k].first, static_cast<int32_t>(chunks_[k].before.lines)};
        }
    }
    const Chunk& lastChunk = chunks_.back();
    return ReadingResumes{fileSize_, static_cast<int32_t>(lastChunk.before.lines + lastChunk.tally.lines)};
}

bool ChunkedReading::fitsCounters(const Job& job, const Chunk& chunk) {
    const MeshStore& s = job.store;
    return job.run.MissingNormalCount <= std::numeric_limits<int32_t>::max() - chunk.counts.missingNormals &&
           s.GroupCount() + chunk.groups.count() <= std::numeric_limits<int16_t>::max() &&
           s.MaterialCount() + chunk.materials.count() <= std::numeric_limits<int16_t>::max();
}

ChunkedReading::Replayed ChunkedReading::replay(Job& job, ReadingState& state, Chunk& chunk, Cut& cut) {
    if (!chunk.clean || !fitsCounters(job, chunk)) return Replayed::Refused;
    MeshStore& s = job.store;
    // The store's positions of the chunk's names, by the chunk's position.
    std::vector<int16_t> groups{state.currentGroup}, materials{state.currentMaterial};
    for (std::size_t i = 0; i < chunk.events.size();) {
        // The events of one line, then the test for a cancel that reading in order makes before the next.
        const int32_t line = chunk.events[i].line;
        state.line = line;
        for (; i < chunk.events.size() && chunk.events[i].line == line; ++i) {
            const Event& e = chunk.events[i];
            if (!e.afterLine.procedure.empty()) job.run.CurrentProcedure = e.afterLine.procedure;
            switch (e.kind) {
                case Event::Kind::Progress: job.ui.progressFile(e.value, job.run.LineTotal); break;
                case Event::Kind::Warning: showWarningOnce(job, state, chunk.warning, chunk.warningBeeps); break;
                case Event::Kind::MissingNormal:
                    noteMissingNormal(job, state, e.value);
                    ++cut.missingNormalsReplayed;
                    break;
                case Event::Kind::NumberWarning:
                    noteNumbersReadOtherwise(job, state, [&] { return chunk.texts[static_cast<std::size_t>(e.value)]; });
                    ++cut.numberWarningsReplayed;
                    break;
                case Event::Kind::Library: s.MaterialLibraries.push_back(chunk.texts[static_cast<std::size_t>(e.value)]); break;
                case Event::Kind::NewGroup: groups.push_back(AddGroup(job, chunk.groups[static_cast<int16_t>(e.value)])); break;
                case Event::Kind::NewMaterial:
                    materials.push_back(AddMaterial(job, chunk.materials[static_cast<int16_t>(e.value)]));
                    break;
            }
        }
        if (job.run.Cancelled) {
            cut.counts = chunk.events[i - 1].afterLine;
            return Replayed::Cancelled;
        }
    }
    const int32_t unreplayed = chunk.counts.missingNormals - cut.missingNormalsReplayed;
    job.run.MissingNormalCount += unreplayed;
    state.missingNormalsUnshown += unreplayed;
    state.numberWarningsUnshown += chunk.counts.numberWarnings - cut.numberWarningsReplayed;
    state.summary.add(chunk.summary);
    FaceRecord* faces = s.Faces.data() + chunk.before.faces + 1;
    for (int32_t f = 0; f < chunk.counts.faces; ++f) {
        faces[f].GroupIndex = groups[static_cast<std::size_t>(faces[f].GroupIndex)];
        faces[f].MaterialIndex = materials[static_cast<std::size_t>(faces[f].MaterialIndex)];
    }
    widenBoundsBy(s, chunk, chunk.counts.vertices);
    state.currentGroup = groups[static_cast<std::size_t>(chunk.group)];
    state.currentMaterial = materials[static_cast<std::size_t>(chunk.material)];
    if (!chunk.counts.procedure.empty()) job.run.CurrentProcedure = chunk.counts.procedure;
    release(chunk.events);
    release(chunk.texts);
    chunk.groups.clear();
    chunk.materials.clear();
    return Replayed::Whole;
}

// The store as reading in order leaves it when a cancel comes after the cut's line. The faces
// read are dropped with all others when a read is cancelled, so the chunk's are dropped here.
void ChunkedReading::keepUpTo(Job& job, ReadingState& state, const Chunk& chunk, const Cut& cut) {
    MeshStore& s = job.store;
    const ElementCounts& kept = cut.counts;
    widenBoundsBy(s, chunk, kept.vertices);
    s.Vertices.resize(chunk.before.vertices + 1 + static_cast<std::size_t>(kept.vertices));
    s.UVs.resize(chunk.before.textureCoordinates + 1 + static_cast<std::size_t>(kept.uvs));
    s.Normals.resize(chunk.before.normals + 1 + static_cast<std::size_t>(kept.normals));
    s.Faces.resize(chunk.before.faces + 1);
    s.Corners.resize(chunk.before.corners + static_cast<std::size_t>(kept.corners));
    const int32_t unreplayed = kept.missingNormals - cut.missingNormalsReplayed;
    job.run.MissingNormalCount += unreplayed;
    state.missingNormalsUnshown += unreplayed;
    state.numberWarningsUnshown += kept.numberWarnings - cut.numberWarningsReplayed;
}

void ChunkedReading::truncateBefore(MeshStore& s, const Chunk& chunk) {
    s.Vertices.resize(chunk.before.vertices + 1);
    s.UVs.resize(chunk.before.textureCoordinates + 1);
    s.Normals.resize(chunk.before.normals + 1);
    s.Faces.resize(chunk.before.faces + 1);
    s.Corners.resize(chunk.before.corners);
}

}  // namespace marlquin
