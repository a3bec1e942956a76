#include "mesh/reader.h"

#include <limits>
#include <string_view>

#include "mesh/checked.h"
#include "mesh/job.h"
#include "mesh/line_reader.h"
#include "mesh/scan.h"
#include "mesh/triangulate.h"
#include "platform/paths.h"

namespace marlquin {

namespace {

constexpr std::string_view kContactAddress = "marlquin@users.invalid";
constexpr int16_t kMostCorners = 32000;
constexpr int16_t kMostSupportedCorners = 20000;
constexpr int32_t kMissingNormalBoxes = 10;  // boxes shown per file; the rest are counted in one box
constexpr std::size_t kQuotedLineLimit = 1000;

enum class Statement { Empty, Vertex, TextureCoordinate, Normal, Face, Group, Material, Library, Unsupported };

// The statement a trimmed line holds, by its first letters compared case-insensitively.
Statement statementOf(std::string_view line) {
    if (line.empty() || line[0] == '#') return Statement::Empty;
    auto folded = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; };
    const char second = line.size() > 1 ? folded(line[1]) : '\0';
    switch (folded(line[0])) {
        case 'v':
            if (isBlank(second)) return Statement::Vertex;
            if (second == 't') return Statement::TextureCoordinate;
            if (second == 'n') return Statement::Normal;
            break;
        case 'f':
            if (isBlank(second)) return Statement::Face;
            break;
        case 'g':
            if (isBlank(second)) return Statement::Group;
            break;
        case 'u':
            if (asciiEqualFolded(line.substr(0, 6), "usemtl")) return Statement::Material;
            break;
        case 'm':
            if (asciiEqualFolded(line.substr(0, 6), "mtllib")) return Statement::Library;
            break;
        default: break;
    }
    return Statement::Unsupported;
}

// Element statements seen by the sizing pass, so that the reading pass allocates once.
struct ElementTally {
    std::size_t vertices = 0, textureCoordinates = 0, normals = 0, faces = 0;

    void add(Statement statement) {
        vertices += statement == Statement::Vertex;
        textureCoordinates += statement == Statement::TextureCoordinate;
        normals += statement == Statement::Normal;
        faces += statement == Statement::Face;
    }
};

void reserveFor(MeshStore& s, const ElementTally& tally) {
    constexpr std::size_t kCornersPerFaceGuess = 4;  // quads; a wrong guess costs only growth
    s.Vertices.reserve(s.Vertices.size() + tally.vertices);
    s.UVs.reserve(s.UVs.size() + tally.textureCoordinates);
    s.Normals.reserve(s.Normals.size() + tally.normals);
    s.Faces.reserve(s.Faces.size() + tally.faces);
    s.Corners.reserve(s.Corners.size() + kCornersPerFaceGuess * tally.faces);
}

// A negative index counts back from the last element of its kind read so far (-1 is the last).
// One that reaches before the first element stays as written and fails the range checks later.
int32_t resolved(int32_t index, int32_t count) {
    if (index >= 0) return index;
    long long fromStart = static_cast<long long>(count) + 1 + index;
    return fromStart >= 1 ? static_cast<int32_t>(fromStart) : index;
}

std::string reportRequest() {
    return std::string(" - please e-mail this OBJ file to ").append(kContactAddress).append(
        " so that I can investigate and hopefully include support in the next version.");
}

// One call of ReadOBJ: the file, its title and the state of its reading pass.
class ObjReading {
public:
    ObjReading(Job& job, const std::string& path)
        : job_(job), path_(path), fileTitle_(platform::FileNamePart(path)) {}

    void read() {
        openFile();
        const bool isText = !lines_.holdsBinaryData();
        if (!isText)
            job_.ui.message(fileTitle_ + " is not an OBJ text file (it holds binary or UTF-16 data); nothing was read from it.");
        ElementTally tally = isText ? sizingPass() : ElementTally{};
        job_.run.LineTotal = linesSized_;
        job_.ui.serveEvents();
        lines_.close();
        job_.run.AppTitle = "Reading " + fileTitle_ + " - " + std::string(kProgramTitle);
        if (isText && !job_.run.Cancelled) {
            reserveFor(job_.store, tally);
            openFile();
            readingPass();
            lines_.close();
        }
        if (missingNormalsUnshown_ > 0)
            job_.ui.message("Normal missing for " + std::to_string(missingNormalsUnshown_) + " more corners of " + fileTitle_);
        if (!job_.run.Cancelled) triangulate();
        if (job_.run.Cancelled) job_.store.Faces.resize(1);
    }

private:
    // A file that cannot be opened or read is the reader's own failure, whatever ran before.
    void openFile() {
        try {
            lines_.open(path_);
        } catch (const ConversionError&) {
            job_.run.CurrentProcedure = "in ReadOBJ";
            throw;
        }
    }

    bool nextLine(std::string_view& line) {
        try {
            return lines_.next(line);
        } catch (const ConversionError&) {
            job_.run.CurrentProcedure = "in ReadOBJ";
            throw;
        }
    }

    ElementTally sizingPass() {
        ElementTally tally;
        const int16_t priority = job_.run.Priority;
        int32_t untilYield = priority;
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
        return tally;
    }

    void readingPass() {
        const int16_t priority = job_.run.Priority;
        int32_t untilProgress = priority;
        int32_t linesDone = 0;
        std::string_view line;
        while (!job_.run.Cancelled && nextLine(line)) {
            try {
                interpret(trimBlanks(line));
            } catch (const ConversionError& error) {
                fail(path_ + ", line " + std::to_string(static_cast<long long>(linesDone) + 1) + ": " + error.description());
            }
            raise(linesDone, "the line count");
            if (--untilProgress == 0) {
                untilProgress = priority;
                job_.ui.progressFile(linesDone, job_.run.LineTotal);
            }
        }
    }

    void interpret(std::string_view line) {
        MeshStore& s = job_.store;
        switch (statementOf(line)) {
            case Statement::Empty: break;
            case Statement::Vertex: s.addVertex(readPoint(line, "vertex")); break;
            case Statement::TextureCoordinate: s.addUV(readTextureCoordinate(line)); break;
            case Statement::Normal: s.addNormal(readPoint(line, "normal")); break;
            case Statement::Face: readFace(line); break;
            case Statement::Group: currentGroup_ = AddGroup(job_, trimBlanks(line.substr(1))); break;
            case Statement::Material: currentMaterial_ = AddMaterial(job_, trimBlanks(line.substr(6))); break;
            case Statement::Library: break;
            case Statement::Unsupported: warnUnsupported(line); break;
        }
    }

    // The values follow the first letter; ParseNum skips the second one of "vt" and "vn".
    PointRecord readPoint(std::string_view line, const char* statement) {
        std::string_view values = trimBlanks(line.substr(1));
        try {
            PointRecord point;
            point.X = ParseNum(job_, values);
            point.Y = ParseNum(job_, values);
            point.Z = ParseNum(job_, values);
            return point;
        } catch (const NoNumberLeft&) {
            fail(std::string(statement) + " statement needs 3 numbers");
        }
    }

    UVRecord readTextureCoordinate(std::string_view line) {
        std::string_view values = trimBlanks(line.substr(1));
        try {
            UVRecord uv;
            uv.U = ParseNum(job_, values);
            uv.V = ParseNum(job_, values);
            return uv;
        } catch (const NoNumberLeft&) {
            fail("texture coordinate statement needs 2 numbers");
        }
    }

    // Corners up to the end of the line, a "#" (a comment follows) or a character that can
    // begin no corner (the rest of the line is dropped with a warning), 32000 at most.
    void readFace(std::string_view line) {
        MeshStore& s = job_.store;
        if (s.FaceCount() == std::numeric_limits<int32_t>::max()) failOverflow("the face count");
        const int32_t face = s.FaceCount() + 1;
        const std::size_t firstCorner = s.Corners.size();
        std::string_view rest = trimBlanks(line.substr(1));
        int16_t n = 0;
        while (!rest.empty()) {
            const char c = rest[0];
            if (c == '#') break;
            if (!isNumberChar(c) && c != '/') {
                warnUnsupported(line);
                break;
            }
            if (n == kMostCorners) {
                warnTooManyCorners();
                break;
            }
            ++n;
            s.Corners.push_back(readCorner(rest, face));
        }
        if (s.Corners.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) + 1)
            failOverflow("the corner count");
        FaceRecord record;
        record.firstCorner = static_cast<int32_t>(firstCorner);
        record.NumVertices = n;
        record.GroupIndex = currentGroup_;
        record.MaterialIndex = currentMaterial_;
        s.Faces.push_back(record);
        if (n < 3 || n > kMostSupportedCorners)
            warnOnce("UNSUPPORTED number(" + std::to_string(n) + ") of verteces in face encounters: Marlquin doesn't know how to handle this yet" +
                     reportRequest());
    }

    // A vertex index, then optionally "/" and a texture index, then optionally "/" and a normal
    // index. Blanks may stand before a slash; blanks after one leave its index empty.
    Corner readCorner(std::string_view& rest, int32_t face) {
        const MeshStore& s = job_.store;
        Corner corner;
        corner.vertex = resolved(indexValue(takeNumber(rest)), s.VertexCount());
        rest = trimLeadingBlanks(rest);
        if (takeSlash(rest)) {
            corner.uv = resolved(indexValue(takeNumberAfterSlash(rest)), s.UVCount());
            rest = trimLeadingBlanks(rest);
            if (takeSlash(rest)) {
                corner.normal = resolved(indexValue(takeNumberAfterSlash(rest)), s.NormalCount());
                rest = trimLeadingBlanks(rest);
                if (corner.normal == 0) noteMissingNormal(face);
            }
        }
        return corner;
    }

    std::string_view takeNumber(std::string_view& rest) {
        std::string_view number = FetchNumberFrom(job_, rest);
        rest.remove_prefix(static_cast<std::size_t>(number.data() + number.size() - rest.data()));
        return number;
    }

    std::string_view takeNumberAfterSlash(std::string_view& rest) {
        if (rest.empty() || isBlank(rest[0])) return {};
        return takeNumber(rest);
    }

    static bool takeSlash(std::string_view& rest) {
        if (rest.empty() || rest[0] != '/') return false;
        rest.remove_prefix(1);
        return true;
    }

    void noteMissingNormal(int32_t face) {
        raise(job_.run.MissingNormalCount, "the missing normal count");
        if (missingNormalsShown_ == kMissingNormalBoxes) {
            ++missingNormalsUnshown_;
            return;
        }
        ++missingNormalsShown_;
        job_.ui.beep();
        job_.ui.message("Normal missing for face # " + std::to_string(face));
    }

    // The unsupported-statement, too-many-corners and corner-count warnings: the first of them
    // in a file is shown, the others are not.
    bool warnOnce(const std::string& text) {
        if (warningShown_) return false;
        warningShown_ = true;
        job_.ui.message(text);
        return true;
    }

    void warnUnsupported(std::string_view line) {
        warnOnce("UNSUPPORTED statement encountered:'" + excerpt(line, kQuotedLineLimit) +
                 "' This will be discarded because Marlquin doesn't know about it yet" + reportRequest());
    }

    void warnTooManyCorners() {
        if (warningShown_) return;
        job_.ui.beep();
        warnOnce("OBJ file contains faces with more than 32000 verteces. Marlquin cannot reliably translate such surfaces into "
                 "triangles. The resultant POV 'model' MAY have holes in it...");
    }

    void triangulate() {
        try {
            MakeTriangleFaces(job_);
        } catch (const ConversionError& error) {
            fail(path_ + ": " + error.description());
        }
    }

    Job& job_;
    const std::string& path_;
    const std::string fileTitle_;
    LineReader lines_;
    int32_t linesSized_ = 0;
    bool warningShown_ = false;
    int16_t currentGroup_ = 0;
    int16_t currentMaterial_ = 0;
    int32_t missingNormalsShown_ = 0;
    int32_t missingNormalsUnshown_ = 0;
};

}  // namespace

void ReadOBJ(Job& job, const std::string& path) {
    job.run.CurrentProcedure = "in ReadOBJ";
    job.run.CurrentAction = "Reading .OBJ file";
    job.run.SourceFile = path;
    ObjReading(job, path).read();
}

}  // namespace marlquin
