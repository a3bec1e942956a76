/*
 * Fills the job's mesh store from a text file that is gone through twice and then triangulated.
 * ObjReading keeps the order of steps: one pass counts lines and elements, the file is closed and
 * opened again, and the second pass sends statements through StatementReader to StoreTarget, which
 * writes the store. Either pass may begin in chunks and finish in order from the offset they
 * return. Both passes must see the same file, so its identity is compared between them. A
 * cancelled reading leaves no faces behind.
 */
#include "mesh/reader.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "run/checked.h"
#include "mesh/chunked_reading.h"
#include "mesh/job.h"
#include "mesh/line_reader.h"
#include "mesh/reading_state.h"
#include "numbers/from_text.h"
#include "mesh/statement_reader.h"
#include "mesh/triangulate.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace marlquin {

namespace {

// unsupportedStatementWarning writes this opening and statementQuotedBy looks for it, so both must
// use the same text.
constexpr std::string_view kUnsupportedStatementOpening = "UNSUPPORTED statement encountered:'";

// Makes room from the sizing pass's counts on top of what the store already holds. For 1000 faces
// it asks for 4000 more corners, of which a file of triangles fills 3000.
void reserveFor(MeshStore& s, const ElementTally& tally) {
    constexpr std::size_t kCornersPerFaceGuess = 4;  // quads; a wrong guess costs only growth
    reserveLarge(s.Vertices, s.Vertices.size() + tally.vertices);
    reserveLarge(s.UVs, s.UVs.size() + tally.textureCoordinates);
    reserveLarge(s.Normals, s.Normals.size() + tally.normals);
    reserveLarge(s.Faces, s.Faces.size() + tally.faces);
    reserveLarge(s.Corners, s.Corners.size() + kCornersPerFaceGuess * tally.faces);
}

// The statement reader's target when the file is read in order: the store and the user itself.
class StoreTarget {
public:
    StoreTarget(Job& job, ReadingState& state) : job_(job), s_(job.store), state_(state) {}

    void enter(std::string_view procedure) { job_.run.CurrentProcedure = procedure; }
    int32_t vertexCount() const { return s_.VertexCount(); }
    int32_t uvCount() const { return s_.UVCount(); }
    int32_t normalCount() const { return s_.NormalCount(); }
    int32_t faceCount() const { return s_.FaceCount(); }
    std::size_t cornerCount() const { return s_.Corners.size(); }

    void addVertex(const PointRecord& v) { s_.addVertex(v); }
    void addUV(const UVRecord& uv) { s_.addUV(uv); }
    void addNormal(const PointRecord& n) { s_.addNormal(n); }
    void addCorner(const Corner& corner) { s_.Corners.push_back(corner); }
    // The size is tested before firstCorner is narrowed. A store of 2147483648 corners still
    // passes, because its last index, 2147483647, is the largest an int32_t holds.
    void addFace(std::size_t firstCorner, int16_t corners) {
        if (s_.Corners.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) + 1)
            failOverflow("the corner count");
        s_.Faces.push_back({static_cast<int32_t>(firstCorner), corners, state_.currentMaterial, state_.currentGroup});
    }
    // The index stays in the state, so later faces take this group until another name replaces it;
    // materials work the same way.
    void useGroup(std::string_view name) { state_.currentGroup = AddGroup(job_, name); }
    void useMaterial(std::string_view name) { state_.currentMaterial = AddMaterial(job_, name); }
    bool warningShown() const { return state_.warningShown; }
    void showWarning(std::string_view text, bool beep) { showWarningOnce(job_, state_, text, beep); }
    void missingNormal(int32_t face) { noteMissingNormal(job_, state_, face); }
    template <class MakeText>
    void numbersReadOtherwise(const MakeText& makeText) { noteNumbersReadOtherwise(job_, state_, makeText); }
    void useLibrary(std::string_view text) { s_.MaterialLibraries.emplace_back(text); }
    ReadingSummary& summary() { return state_.summary; }

private:
    Job& job_;
    MeshStore& s_;
    ReadingState& state_;
};

// One call of ReadOBJ: the file, its title and the state of its reading pass.
class ObjReading {
public:
    ObjReading(Job& job, const std::string& path, const ReadingThreads& threads)
        : job_(job), path_(path), fileTitle_(platform::FileNamePart(path)), threads_(threads) {}

    void read() {
        // This is a view of the caller's string, which has to outlive the reading.
        state_.path = path_;
        job_.store.MaterialLibraries.clear();
        openFile();
        if (lines_.holdsBinaryData()) {
            job_.run.CurrentProcedure = "in ReadOBJ";
            fail(path_ + " is not an OBJ text file (it holds binary or UTF-16 data)");
        }
        std::optional<ChunkedReading> chunks = ChunkedReading::plan(lines_, threads_);
        ElementTally tally;
        sizingPass(chunks, tally);
        const FileIdentity sized = lines_.identity();
        // A cancelled pass stops before the end of the file, so only a completed one is held to
        // having read it all.
        if (!job_.run.Cancelled) requireReadWhole();
        job_.run.LineTotal = linesSized_;
        job_.ui.serveEvents();
        lines_.close();
        job_.run.AppTitle = "Reading " + fileTitle_ + " - " + std::string(kProgramTitle);
        if (!job_.run.Cancelled) {
            openAgain(sized);
            readingPass(chunks, tally);
            if (!job_.run.Cancelled) requireReadWhole();
            lines_.close();
        }
        // The two counts below belong to the whole file, so their place must not name the last
        // line read.
        state_.line = 0;
        if (state_.missingNormalsUnshown > 0)
            job_.ui.warning(std::string(kMissingNormalOpening) + std::to_string(state_.missingNormalsUnshown) + " more corners of " + fileTitle_,
                            state_.place());
        if (state_.numberWarningsUnshown > 0)
            job_.ui.warning(std::to_string(state_.numberWarningsUnshown) +
                                " more vertex, normal or texture lines of " + fileTitle_ + " are read other than written.",
                            state_.place());
        if (!job_.run.Cancelled) triangulate();
        if (job_.run.Cancelled) {
            // Faces are numbered from 1, so keeping only entry 0 leaves no face of a partly
            // finished reading.
            job_.store.Faces.resize(1);
            return;
        }
        job_.ui.readingSummary(state_.summary.text(), path_);
    }

private:
    // A file that cannot be opened or read is the reader's own failure, whatever ran before.
    template <class Action>
    auto asReader(Action action) {
        // The bare throw passes the same error on; only the procedure name is replaced, since
        // StoreTarget::enter may have left another one there.
        try {
            return action();
        } catch (const ConversionError&) {
            job_.run.CurrentProcedure = "in ReadOBJ";
            throw;
        }
    }
    // The file is read twice, so a pipe or a terminal would give its lines to the first pass only
    // (and /dev/zero would never end); opening a pipe would wait for a writer.
    void openFile() {
        asReader([&] {
            if (platform::pathKind(path_) == platform::PathKind::Device)
                fail(path_ + ": cannot open: not a file but a pipe, a terminal or a device, which cannot be read twice");
            lines_.open(path_);
        });
    }
    // The reading pass reads the file that was sized, as it was: a file written to, replaced or
    // removed since would give a mesh that is neither the old one nor the new.
    [[noreturn]] void failChanged() {
        job_.run.CurrentProcedure = "in ReadOBJ";
        fail(path_ + " changed while it was read");
    }
    // If opening fails and the path no longer names a regular file, for instance because it was
    // deleted, that counts as a change. A file that is still there but cannot be opened keeps its
    // own error. One that opens must still have the identity that was sized.
    void openAgain(const FileIdentity& sized) {
        try {
            openFile();
        } catch (const ConversionError&) {
            if (platform::pathKind(path_) != platform::PathKind::File) failChanged();
            throw;
        }
        if (lines_.identity() != sized) failChanged();
    }
    void requireReadWhole() {
        if (!lines_.readToItsEnd() || !lines_.unchangedSinceOpened()) failChanged();
    }
    void seek(uint64_t offset) { asReader([&] { lines_.seek(offset); }); }
    bool nextLine(std::string_view& line) { return asReader([&] { return lines_.next(line); }); }

    // Without chunks the whole file is sized in order. With them, only the lines from the returned
    // offset on are left, and no returned value means nothing is left to size here.
    void sizingPass(std::optional<ChunkedReading>& chunks, ElementTally& tally) {
        if (chunks) {
            std::optional<ReadingResumes> resumes = chunks->sizingPass(job_, lines_, fileTitle_, linesSized_, tally);
            if (!resumes) return;
            seek(resumes->offset);
        }
        sizeInOrder(tally);
    }

    void sizeInOrder(ElementTally& tally) {
        const int16_t priority = job_.run.Priority;
        int32_t untilYield = linesUntilYield(priority, linesSized_);
        std::string_view line;
        while (!job_.run.Cancelled && nextLine(line)) {
            tally.add(statementOf(trimBlanks(line)));
            raise(linesSized_, "the line count");
            if (--untilYield == 0) {
                untilYield = priority;
                job_.ui.clearDrawing();
                job_.ui.setCaption(std::to_string(linesSized_) + " Sizing " + fileTitle_ + " - " + std::string(kProgramTitle));
                job_.ui.serveEvents();
            }
        }
    }

    // Chunks that do not fit the reopened file are passed over: room is made from the tally and
    // the file is read in order from its first line.
    void readingPass(std::optional<ChunkedReading>& chunks, const ElementTally& tally) {
        int32_t linesDone = 0;
        if (chunks && chunks->fits(lines_)) {
            std::optional<ReadingResumes> resumes = chunks->read(job_, state_, lines_);
            if (!resumes) return;
            seek(resumes->offset);
            linesDone = resumes->linesBefore;
        } else {
            reserveFor(job_.store, tally);
        }
        readInOrder(linesDone);
    }

    void readInOrder(int32_t linesDone) {
        StoreTarget target(job_, state_);
        StatementReader<StoreTarget> statements(target);
        const int16_t priority = job_.run.Priority;
        int32_t untilProgress = linesUntilYield(priority, linesDone);
        std::string_view line;
        // nextLine stands outside the try block, so a failure to read the file is not reported as
        // an error in a statement.
        while (!job_.run.Cancelled && nextLine(line)) {
            // Set before the statement is interpreted, so that its warnings name this line;
            // linesDone rises only once the statement has succeeded.
            state_.line = linesDone + 1;
            try {
                statements.interpret(trimBlanks(line));
            } catch (const ConversionError& error) {
                // A file altered during the pass can yield a broken line, so the change is
                // reported in place of the statement's error.
                if (!lines_.unchangedSinceOpened()) failChanged();
                fail(path_ + ":" + std::to_string(static_cast<long long>(linesDone) + 1) + ": " + error.description());
            }
            raise(linesDone, "the line count");
            if (--untilProgress == 0) {
                untilProgress = priority;
                job_.ui.progressFile(linesDone, job_.run.LineTotal);
            }
        }
    }

    // No statement is being read here, so an error is given the path but no line number.
    void triangulate() {
        try {
            MakeTriangleFaces(job_, TriangulationThreads{threads_.threads});
        } catch (const ConversionError& error) {
            fail(path_ + ": " + error.description());
        }
    }

    Job& job_;
    const std::string& path_;
    const std::string fileTitle_;
    const ReadingThreads threads_;
    LineReader lines_;
    int32_t linesSized_ = 0;
    ReadingState state_;
};

}  // namespace

std::string unsupportedStatementWarning(std::string_view line) {
    std::string text = std::string(kUnsupportedStatementOpening) + excerpt(line, kQuotedLineLimit) +
                       "' This will be discarded because Marlquin doesn't know about it yet.";
    if (line.find('\0') != std::string_view::npos) text += " (The line holds binary data; a NUL byte is shown as \\0.)";
    return text;
}

// Takes the quoted statement back out of a warning: one made for "o Cube" gives "o Cube", and a
// text with another opening gives an empty view. The search runs from the end because the
// statement may itself hold the closing words. The result points into warning and must not outlive
// its text.
std::string_view statementQuotedBy(std::string_view warning) {
    if (!warning.starts_with(kUnsupportedStatementOpening)) return {};
    const std::string_view rest = warning.substr(kUnsupportedStatementOpening.size());
    return rest.substr(0, rest.rfind("' This will be discarded"));
}

// The whole first word is compared, so "o Cube" matches and "off 1" does not. A line without a
// blank is its own keyword, because substr takes npos as everything.
bool isUnusedStandardStatement(std::string_view line) {
    const std::string_view keyword = line.substr(0, line.find_first_of(" \t"));
    return asciiEqualFolded(keyword, "o") || asciiEqualFolded(keyword, "s");
}

// values must hold at least count numbers; 1, 2.5 and 0 end the text with "it is read as 1 2.5 0."
// mostNumbers matters only when textSkipped is false.
std::string numbersReadOtherwiseWarning(std::string_view kind, std::string_view line, const double* values, int count,
                                        bool textSkipped, int mostNumbers) {
    std::string text = "The " + std::string(kind) + " statement '" + excerpt(line, kQuotedLineLimit) + "' holds ";
    if (textSkipped)
        text += "text that is not a number, which is skipped";
    else
        text += "more than " + std::to_string(mostNumbers) + " numbers; the others are ignored";
    text += ": it is read as";
    for (int k = 0; k < count; ++k) {
        char number[32];
        text += ' ';
        // to_chars gives the shortest text that reads back as the same double, at most 24
        // characters, so the buffer suffices. It writes no terminating zero, hence the append up
        // to the returned pointer.
        text.append(number, std::to_chars(number, number + sizeof number, values[k]).ptr);
    }
    return text + ".";
}

std::string unsupportedCornerCountWarning(int corners) {
    return "UNSUPPORTED number(" + std::to_string(corners) +
           ") of verteces in face encounters: Marlquin doesn't know how to handle this yet.";
}

void ReadOBJ(Job& job, const std::string& path) { ReadOBJ(job, path, ReadingThreads{job.run.ThreadsPerFile}); }

void ReadOBJ(Job& job, const std::string& path, const ReadingThreads& threads) {
    // Set before any work, so that a failure to open the file is already reported under this name.
    job.run.CurrentProcedure = "in ReadOBJ";
    job.run.CurrentAction = "Reading .OBJ file";
    job.run.SourceFile = path;
    ObjReading(job, path, threads).read();
}

}  // namespace marlquin
