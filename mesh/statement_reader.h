#pragma once
// The statements of an OBJ line and how each one is read. The reading is written once for two
// kinds of target: the store itself, when the file is read in order, and one chunk of a file
// whose chunks are read at once (mesh/chunked_reading.h). A target provides
//   enter(procedure)                       records the procedure entered, for the error report
//   vertexCount() uvCount() normalCount()  elements read so far, for relative indices
//   faceCount() cornerCount()              faces read so far, and the position of the next corner
//   addVertex(p) addUV(uv) addNormal(p) addCorner(c) addFace(firstCorner, corners)
//   useGroup(name) useMaterial(name)       the names in force for the faces that follow
//   warningShown() showWarning(text, beep) the warnings of which a file shows only its first
//   missingNormal(face)                    a corner whose written normal index is 0
//   numbersReadOtherwise(makeText)         an element line not read as written; makeText() is its warning
//   useLibrary(text)                       the text of a material library line
//   summary()                              the ReadingSummary the lines add to
// and a target that only counts corners declares kCountsOnly, so that indices are skipped unread.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "run/checked.h"
#include "mesh/reading_state.h"
#include "numbers/from_text.h"
#include "mesh/store.h"

namespace marlquin {

inline constexpr int16_t kMostCorners = 32000;
inline constexpr int16_t kMostSupportedCorners = 20000;
inline constexpr std::size_t kQuotedLineLimit = 1000;

enum class Statement { Empty, Vertex, TextureCoordinate, Normal, Face, Group, Material, Library, Unsupported };

// The statement a trimmed line holds, by its first letters compared case-insensitively.
inline Statement statementOf(std::string_view line) {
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

// Lines and element statements seen by a sizing pass, so that the reading pass allocates once.
struct ElementTally {
    std::size_t lines = 0, vertices = 0, textureCoordinates = 0, normals = 0, faces = 0;
    std::size_t corners = 0;  // counted only where the reading pass needs them exactly
    void add(Statement statement) {
        vertices += statement == Statement::Vertex;
        textureCoordinates += statement == Statement::TextureCoordinate;
        normals += statement == Statement::Normal;
        faces += statement == Statement::Face;
    }
    ElementTally& operator+=(const ElementTally& other) {
        lines += other.lines;
        vertices += other.vertices;
        textureCoordinates += other.textureCoordinates;
        normals += other.normals;
        faces += other.faces;
        corners += other.corners;
        return *this;
    }
};

std::string unsupportedStatementWarning(std::string_view line);
// The line an unsupported-statement warning quotes; empty for any other text.
std::string_view statementQuotedBy(std::string_view warning);
// Object names (o) and smoothing groups (s): statements that nearly every exporter writes and
// that the conversion has no use for.
bool isUnusedStandardStatement(std::string_view line);
// The warning about an element line of the kind ("vertex") whose numbers are not read as written:
// the values read, and whether text that is no number was skipped or numbers were left over.
std::string numbersReadOtherwiseWarning(std::string_view kind, std::string_view line, const double* values, int count,
                                        bool textSkipped, int mostNumbers);
std::string unsupportedCornerCountWarning(int corners);
inline constexpr std::string_view kTooManyCornersWarning =
    "OBJ file contains faces with more than 32000 verteces. Marlquin cannot reliably translate such surfaces into "
    "triangles. The resultant POV 'model' MAY have holes in it...";

// A negative index counts back from the last element of its kind read so far (-1 is the last).
// One that reaches before the first element stays as written and fails the range checks later.
inline int32_t resolved(int32_t index, int32_t count) {
    if (index >= 0) return index;
    long long fromStart = static_cast<long long>(count) + 1 + index;
    return fromStart >= 1 ? static_cast<int32_t>(fromStart) : index;
}

inline const char* skipBlanks(const char* p, const char* last) {
    while (p != last && isBlank(*p)) ++p;
    return p;
}

template <class Target>
class StatementReader {
public:
    explicit StatementReader(Target& target) : t_(target) {}

    // Carries out one line, with its blanks at both ends removed.
    void interpret(std::string_view line) {
        if (!line.empty() && line.back() == '\\') ++t_.summary().continuedLines;
        carryOut(statementOf(line), line);
    }

    void carryOut(Statement statement, std::string_view line) {
        switch (statement) {
            case Statement::Empty: break;
            case Statement::Vertex: t_.addVertex(readPoint(line, 1, "vertex", 4)); break;
            case Statement::TextureCoordinate: t_.addUV(readTextureCoordinate(line)); break;
            case Statement::Normal: t_.addNormal(readPoint(line, 2, "normal", 3)); break;
            case Statement::Face: readFace(line); break;
            case Statement::Group: t_.useGroup(trimBlanks(line.substr(1))); break;
            case Statement::Material: t_.useMaterial(trimBlanks(line.substr(6))); break;
            case Statement::Library:
                if (line.size() > 6 && isBlank(line[6])) t_.useLibrary(trimBlanks(line.substr(6)));
                break;
            case Statement::Unsupported:
                t_.summary().skipped(line);
                warnUnsupported(line);
                break;
        }
    }

private:
    // The values follow the keyword (the scan would skip the second letter of "vt" and "vn" as
    // it skips anything that is no number). A line that holds text that is no number, or more
    // numbers than its kind has (an optional weight included: mostNumbers), is read all the same
    // and draws a warning.
    template <int kCount>
    void readNumbers(std::string_view line, std::size_t keyword, double (&values)[kCount], const char* kind,
                     int mostNumbers) {
        t_.enter("in ParseNum");
        const char* p = line.data() + keyword;
        const char* const last = line.data() + line.size();
        bool textSkipped = false;
        try {
            for (double& value : values) value = takeNumber(p, last, textSkipped);
        } catch (const NoNumberLeft&) {
            fail(std::string(kind) + " statement needs " + std::to_string(kCount) + " numbers");
        }
        int numbers = kCount;
        for (p = skipBlanks(p, last); p != last && *p != '#'; p = skipBlanks(p, last)) {
            if (!isNumberChar(*p)) {
                textSkipped = true;
                break;
            }
            while (p != last && isNumberChar(*p)) ++p;
            ++numbers;
        }
        if (textSkipped || numbers > mostNumbers) {
            ++t_.summary().numbersReadOtherwise;
            t_.numbersReadOtherwise(
                [&] { return numbersReadOtherwiseWarning(kind, line, values, kCount, textSkipped, mostNumbers); });
        }
    }

    PointRecord readPoint(std::string_view line, std::size_t keyword, const char* kind, int mostNumbers) {
        double values[3];
        readNumbers(line, keyword, values, kind, mostNumbers);
        return {values[0], values[1], values[2]};
    }

    UVRecord readTextureCoordinate(std::string_view line) {
        double values[2];
        readNumbers(line, 2, values, "texture coordinate", 3);
        return {values[0], values[1]};
    }

    // Corners up to the end of the line, a "#" (a comment follows) or a character that can
    // begin no corner (the rest of the line is dropped with a warning), 32000 at most.
    void readFace(std::string_view line) {
        if (t_.faceCount() == std::numeric_limits<int32_t>::max()) failOverflow("the face count");
        const int32_t face = t_.faceCount() + 1;
        const std::size_t firstCorner = t_.cornerCount();
        const char* p = skipBlanks(line.data() + 1, line.data() + line.size());
        const char* const last = line.data() + line.size();
        int16_t n = 0;
        while (p != last) {
            const char c = *p;
            if (c == '#') break;
            if (!isNumberChar(c) && c != '/') {
                ++t_.summary().cutFaces;
                warnUnsupported(line);
                break;
            }
            if (n == kMostCorners) {
                ++t_.summary().cappedFaces;
                warnTooManyCorners();
                break;
            }
            if (n == 0) t_.enter("in FetchNumberFrom");
            ++n;
            t_.addCorner(readCorner(p, last, face));
        }
        t_.addFace(firstCorner, n);
        if (n < 3 || n > kMostSupportedCorners) {
            ++t_.summary().badCornerCounts;
            if (!t_.warningShown()) t_.showWarning(unsupportedCornerCountWarning(n), false);
        }
    }

    // A vertex index, then optionally "/" and a texture index, then optionally "/" and a normal
    // index. Blanks may stand before a slash; blanks after one leave its index empty.
    Corner readCorner(const char*& p, const char* last, int32_t face) {
        Corner corner;
        corner.vertex = resolved(readIndex(p, last), t_.vertexCount());
        p = skipBlanks(p, last);
        if (p != last && *p == '/') {
            ++p;
            corner.uv = resolved(takeIndexAfterSlash(p, last), t_.uvCount());
            p = skipBlanks(p, last);
            if (p != last && *p == '/') {
                ++p;
                corner.normal = resolved(takeIndexAfterSlash(p, last), t_.normalCount());
                p = skipBlanks(p, last);
                if (corner.normal == 0) t_.missingNormal(face);
            }
        }
        return corner;
    }

    static int32_t takeIndexAfterSlash(const char*& p, const char* last) {
        if (p == last || isBlank(*p)) return 0;
        return readIndex(p, last);
    }

    // Skipping consumes what reading consumes: the run of number characters at p.
    static int32_t readIndex(const char*& p, const char* last) {
        if constexpr (requires { Target::kCountsOnly; }) {
            while (p != last && isNumberChar(*p)) ++p;
            return 0;
        } else {
            return takeIndex(p, last);
        }
    }

    void warnUnsupported(std::string_view line) {
        if (!t_.warningShown()) t_.showWarning(unsupportedStatementWarning(line), false);
    }

    void warnTooManyCorners() {
        if (!t_.warningShown()) t_.showWarning(std::string(kTooManyCornersWarning), true);
    }

    Target& t_;
};

}  // namespace marlquin
