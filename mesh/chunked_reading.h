#pragma once
// Reading a large OBJ file on several threads. The file is cut into chunks at line starts; each
// pass reads all chunks at once, and the calling thread then makes, chunk after chunk, exactly
// the calls of the user interface and the changes of the store and the run state that reading
// the file in order makes, in the same order: a chunk records them as events while it is read,
// with its element numbers counted on from the chunks before it (the sizing pass tells how many
// each chunk holds). A chunk that cannot be replayed so (the file changed between the passes, a
// line fails, a count would overflow) hands the rest of the file back to reading in order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mesh/job.h"
#include "mesh/line_reader.h"
#include "mesh/reading_state.h"
#include "mesh/reading_threads.h"
#include "mesh/statement_reader.h"

namespace marlquin {

// Where reading in order takes over: the first byte and the number of lines before it.
struct ReadingResumes {
    uint64_t offset = 0;
    int32_t linesBefore = 0;
};

class ChunkedReading {
public:
    // The chunks of the open file, or nothing when it is better read in order: small (for its
    // threads), not a regular file, one thread, or lines too long to cut between.
    static std::optional<ChunkedReading> plan(const LineReader& file, const ReadingThreads& how);

    // The sizing pass: counts the lines and element statements of every chunk at once and makes
    // the sizing pass's calls of the user interface. `lines` becomes the count of lines sized so
    // far and `tally` the elements among them; returns where sizing in order must go on, or
    // nothing when the file is sized (or the pass was cancelled).
    std::optional<ReadingResumes> sizingPass(Job& job, const LineReader& file, const std::string& fileTitle,
                                            int32_t& lines, ElementTally& tally);

    // Whether the reading pass can read these chunks from the file now open: every chunk was
    // sized and the file still has the size and start it had.
    bool fits(const LineReader& file) const;

    // The reading pass into the store, with the user interface and run state as reading in
    // order leaves them. Returns where reading in order must go on (normally the end of the
    // file), or nothing after a cancel.
    std::optional<ReadingResumes> read(Job& job, ReadingState& state, const LineReader& file);

    struct ElementCounts {
        int32_t vertices = 0, uvs = 0, normals = 0, faces = 0, corners = 0, missingNormals = 0, numberWarnings = 0;
        std::string_view procedure;  // CurrentProcedure; empty while the chunk has set none
    };
    struct Event {
        enum class Kind : uint8_t { Progress, Warning, MissingNormal, NumberWarning, NewGroup, NewMaterial, Library };
        Kind kind;
        int32_t line;   // the number of the line it belongs to
        // Progress: lines done; MissingNormal: the face; NewGroup, NewMaterial: the chunk's
        // position; NumberWarning, Library: the position in the chunk's texts
        int32_t value;
        ElementCounts afterLine;  // the chunk's counts once that line is done
    };
    struct Chunk {
        uint64_t first = 0, last = 0;  // its bytes
        ElementTally tally;            // of the sizing pass, corners included
        bool sized = false;
        ElementTally before;  // elements in the store and lines in the file before the chunk
        // Of the reading pass:
        bool clean = false;  // read whole and as sized, without a failing line
        ElementCounts counts;
        std::vector<Event> events;
        std::string warning;  // the chunk's first governed warning, if it has an event
        bool warningBeeps = false;
        NameList groups, materials;  // position 0 stands for the name in force when the chunk began
        std::vector<std::string> texts;  // of number warnings and library lines
        ReadingSummary summary;
        int16_t group = 0, material = 0;  // the chunk's positions in force at its end
    };

private:
    enum class Replayed { Whole, Cancelled, Refused };
    // How far the replay of a chunk went: the counts where a cancel stopped it.
    struct Cut {
        ElementCounts counts;
        int32_t missingNormalsReplayed = 0;
        int32_t numberWarningsReplayed = 0;
    };

    ChunkedReading(const LineReader& file, std::vector<uint64_t> starts, unsigned threads);
    static bool openChunk(const LineReader& file, const Chunk& chunk, LineReader& part);
    static void sizeChunk(const LineReader& file, Chunk& chunk, LineReader& part);
    // Adds the lines it reads to linesRead as it goes, for the progress shown while the caller waits.
    static void readChunk(const LineReader& file, Chunk& chunk, LineReader& part, MeshStore& store, int16_t priority,
                          std::atomic<uint64_t>& linesRead);
    bool prepareStore(MeshStore& store, const std::function<void()>& serve);
    static bool fitsCounters(const Job& job, const Chunk& chunk);
    static Replayed replay(Job& job, ReadingState& state, Chunk& chunk, Cut& cut);
    static void keepUpTo(Job& job, ReadingState& state, const Chunk& chunk, const Cut& cut);
    static void truncateBefore(MeshStore& store, const Chunk& chunk);

    uint64_t fileSize_ = 0;
    uint64_t firstLine_ = 0;
    unsigned threads_ = 1;
    std::vector<Chunk> chunks_;
};

}  // namespace marlquin
