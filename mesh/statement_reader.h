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
// and a target that only counts corners declares kCountsOnly, so that indices are skipped unread.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "mesh/checked.h"
#include "mesh/scan.h"
#include "mesh/store.h"

namespace marlquin {

inline constexpr std::string_view kContactAddress = "marlquin@users.invalid";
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
    void interpret(std::string_view line) { carryOut(statementOf(line), line); }

    void carryOut(Statement statement, std::string_view line) {
        switch (statement) {
            case Statement::Empty: break;
            case Statement::Vertex: t_.addVertex(readPoint(line, "vertex")); break;
            case Statement::TextureCoordinate: t_.addUV(readTextureCoordinate(line)); break;
            case Statement::Normal: t_.addNormal(readPoint(line, "normal")); break;
            case Statement::Face: readFace(line); break;
            case Statement::Group: t_.useGroup(trimBlanks(line.substr(1))); break;
            case Statement::Material: t_.useMaterial(trimBlanks(line.substr(6))); break;
            case Statement::Library: break;
            case Statement::Unsupported: warnUnsupported(line); break;
        }
    }

private:
    // The values follow the first letter; the scan skips the second one of "vt" and "vn".
    PointRecord readPoint(std::string_view line, const char* statement) {
        t_.enter("in ParseNum");
        const char* p = line.data() + 1;
        const char* const last = line.data() + line.size();
        try {
            PointRecord point;
            point.X = takeNumber(p, last);
            point.Y = takeNumber(p, last);
            point.Z = takeNumber(p, last);
            return point;
        } catch (const NoNumberLeft&) {
            fail(std::string(statement) + " statement needs 3 numbers");
        }
    }

    UVRecord readTextureCoordinate(std::string_view line) {
        t_.enter("in ParseNum");
        const char* p = line.data() + 1;
        const char* const last = line.data() + line.size();
        try {
            UVRecord uv;
            uv.U = takeNumber(p, last);
            uv.V = takeNumber(p, last);
            return uv;
        } catch (const NoNumberLeft&) {
            fail("texture coordinate statement needs 2 numbers");
        }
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
                warnUnsupported(line);
                break;
            }
            if (n == kMostCorners) {
                warnTooManyCorners();
                break;
            }
            if (n == 0) t_.enter("in FetchNumberFrom");
            ++n;
            t_.addCorner(readCorner(p, last, face));
        }
        t_.addFace(firstCorner, n);
        if ((n < 3 || n > kMostSupportedCorners) && !t_.warningShown()) t_.showWarning(unsupportedCornerCountWarning(n), false);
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
