// make_figure: writes a figure-like OBJ file of an exact triangle count, the same on every run.
//
//   make_figure TRIANGLES OUT.obj [--lf|--crlf] [--pose K]
//
// The shape follows a figure program's export: a comment header, an mtllib line, every v, vt and
// vn, then 80 groups of faces with v/vt/vn corners, mostly quads, some triangles and a few faces
// of 5 to 8 corners, and usemtl switching within groups among 17 materials. Each group is a tube
// of quads whose texture seam doubles one column of vt. The material library is written beside,
// as OUT.mtl. Counts scale linearly with TRIANGLES (1,000,000 gives about 85 MB). With --pose,
// the figure of frame K of a walk across the picture: its vertices step along x, frame by frame.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 14> kTrunkParts = {
    "hip", "abdomen", "chest", "neck", "head", "upperJaw", "lowerJaw",
    "tongue1", "tongue2", "tongue3", "leftEye", "rightEye", "lBreast", "rBreast"};
constexpr std::array<std::string_view, 33> kSideParts = {
    "Collar", "Shldr", "ForeArm", "Hand", "Thumb1", "Thumb2", "Thumb3", "Index1", "Index2",
    "Index3", "Mid1", "Mid2", "Mid3", "Ring1", "Ring2", "Ring3", "Pinky1", "Pinky2", "Pinky3",
    "Thigh", "Shin", "Foot", "Toe", "BigToe1", "BigToe2", "SmallToe1", "Heel", "Buttock",
    "Ear", "Cheek", "Eyebrow", "UpperLid", "LowerLid"};
constexpr std::array<std::string_view, 17> kMaterials = {
    "SkinTorso", "SkinFace", "SkinArms", "SkinLegs", "SkinHands", "Lips", "Nails", "EyeWhite",
    "Iris", "Pupil", "Cornea", "Teeth", "Gums", "Tongue", "InnerMouth", "Lashes", "Brows"};
constexpr int kGroups = kTrunkParts.size() + 2 * kSideParts.size();
static_assert(kGroups == 80);

// Shares of cells that become something other than a quad, per 10,000 cells. With 780 cells cut
// into two triangles a file has about 0.539 faces per triangle, as a figure export does.
constexpr uint32_t kPolygonsPer10k = 5;
constexpr uint32_t kSplitsPer10k = 780;

// splitmix64: a fixed seed gives the same figure on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    double between(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }

private:
    uint64_t state_;
};

constexpr uint64_t kShapeSeed = 20240601;
constexpr uint64_t kFaceSeed = 7;

// One body part: a tube of `rows` x `cols` quad cells around an axis.
struct Tube {
    std::string name;
    int rows = 1;
    int cols = 3;
    double cx = 0, cy = 0, cz = 0, radius = 0, length = 0;
    bool alongX = false;
    int mainMaterial = 0;
    int bandMaterial = 0;
    int bandFirstRow = 0;  // rows [bandFirstRow, bandEndRow) use bandMaterial
    int bandEndRow = 0;
    double u0 = 0, v0 = 0;  // corner of the group's tile in texture space
    uint32_t firstVertex = 0;  // 1-based indices of the tube's first v (= vn) and vt
    uint32_t firstUV = 0;

    uint32_t vertexCount() const { return static_cast<uint32_t>((rows + 1) * cols); }
    uint32_t uvCount() const { return static_cast<uint32_t>((rows + 1) * (cols + 1)); }
    uint32_t vertex(int row, int col) const {
        return firstVertex + static_cast<uint32_t>(row * cols + col % cols);
    }
    uint32_t uv(int row, int col) const { return firstUV + static_cast<uint32_t>(row * (cols + 1) + col); }
    int materialOfRow(int row) const {
        return row >= bandFirstRow && row < bandEndRow ? bandMaterial : mainMaterial;
    }
};

std::vector<std::string> groupNames() {
    std::vector<std::string> names(kTrunkParts.begin(), kTrunkParts.end());
    for (char side : {'l', 'r'})
        for (std::string_view part : kSideParts) names.push_back(side + std::string(part));
    return names;
}

// Tubes sized by weight so that their cells give `triangles` with a little to spare; the face
// walk cuts the plan at the exact count. A tube is about five times as long as it is round.
std::vector<Tube> planTubes(uint64_t triangles, Random& random) {
    std::vector<Tube> tubes;
    std::vector<double> weights;
    for (const std::string& name : groupNames()) {
        Tube tube;
        tube.name = name;
        tube.cx = random.between(-0.45, 0.45);
        tube.cy = random.between(0.05, 1.75);
        tube.cz = random.between(-0.15, 0.15);
        tube.radius = random.between(0.008, 0.12);
        tube.length = random.between(0.04, 0.45);
        tube.alongX = random.below(3) == 0;
        tube.mainMaterial = static_cast<int>(tubes.size() % kMaterials.size());
        tube.bandMaterial = static_cast<int>((tube.mainMaterial + 1 + random.below(kMaterials.size() - 1)) %
                                             kMaterials.size());
        tube.u0 = static_cast<double>(tubes.size() % 9) / 9.0;
        tube.v0 = static_cast<double>(tubes.size() / 9) / 9.0;
        tubes.push_back(tube);
        weights.push_back(random.between(0.25, 2.5));
    }
    double weightSum = 0;
    for (double w : weights) weightSum += w;
    const double cells = static_cast<double>(triangles) / 2.0;
    for (std::size_t g = 0; g < tubes.size(); ++g) {
        Tube& tube = tubes[g];
        double share = cells * weights[g] / weightSum;
        if (g + 1 == tubes.size()) share += cells * 0.002 + 8;  // room for the faces that give fewer triangles
        tube.cols = std::max(3, static_cast<int>(std::lround(std::sqrt(share / 5.4))));
        tube.rows = std::max(1, static_cast<int>(std::ceil(share / tube.cols)));
        if (random.below(2) == 0) {
            tube.bandFirstRow = tube.rows * 3 / 5;
            tube.bandEndRow = tube.rows * 17 / 20;
        }
    }
    return tubes;
}

struct WalkEnd {
    std::size_t tubes = 0;  // tubes that hold at least one face
    int rowsOfLast = 0;     // rows of the last of them that hold faces
    uint64_t faces = 0;
};

// Walks the cells row by row and gives each to the sink as a quad, two triangles or, rarely, the
// start of a face of 5 to 8 corners spanning two or three cells, until exactly `triangles` are
// given. The sink receives group(tube), material(index) and face(tube, corners, count), the
// corners being (row, col) pairs.
template <class Sink>
WalkEnd walkFaces(const std::vector<Tube>& tubes, uint64_t triangles, Sink& sink) {
    Random random(kFaceSeed);
    WalkEnd end;
    uint64_t left = triangles;
    int corners[8][2];
    auto emit = [&](const Tube& tube, int count) {
        sink.face(tube, corners, count);
        left -= static_cast<uint64_t>(count - 2);
        ++end.faces;
    };
    auto set = [&](int at, int row, int col) {
        corners[at][0] = row;
        corners[at][1] = col;
    };
    for (std::size_t g = 0; g < tubes.size() && left > 0; ++g) {
        const Tube& tube = tubes[g];
        sink.group(tube);
        end.tubes = g + 1;
        int material = -1;
        for (int row = 0; row < tube.rows && left > 0; ++row) {
            end.rowsOfLast = row + 1;
            if (tube.materialOfRow(row) != material) {
                material = tube.materialOfRow(row);
                sink.material(material);
            }
            for (int col = 0; col < tube.cols && left > 0;) {
                const uint32_t roll = random.below(10000);
                const int spanCells = std::min(2 + static_cast<int>(roll % 2), tube.cols - col);
                const int dropped = static_cast<int>((roll / 2) % 2);
                const int polygonCorners = 2 * spanCells + 2 - dropped;
                if (roll < kPolygonsPer10k && spanCells >= 2 && spanCells < tube.cols &&
                    static_cast<uint64_t>(polygonCorners - 2) <= left) {
                    int n = 0;
                    for (int c = col; c <= col + spanCells; ++c) set(n++, row, c);
                    for (int c = col + spanCells; c >= col; --c)
                        if (!(dropped && c == col + 1)) set(n++, row + 1, c);
                    emit(tube, n);
                    col += spanCells;
                    continue;
                }
                set(0, row, col);
                set(1, row, col + 1);
                set(2, row + 1, col + 1);
                set(3, row + 1, col);
                if (left >= 2 && roll >= kSplitsPer10k + kPolygonsPer10k) {
                    emit(tube, 4);
                } else {
                    emit(tube, 3);
                    if (left > 0) {
                        set(1, row + 1, col + 1);
                        set(2, row + 1, col);
                        emit(tube, 3);
                    }
                }
                ++col;
            }
        }
    }
    return end;
}

struct CountingSink {
    void group(const Tube&) {}
    void material(int) {}
    void face(const Tube&, const int (*)[2], int) {}
};

// Output through a large buffer written in big blocks.
class Output {
public:
    Output(std::FILE* file, bool crlf) : file_(file), crlf_(crlf), buffer_(16 << 20) {}

    // Room for one line of at most `bytes` bytes.
    char* line(std::size_t bytes) {
        if (used_ + bytes + 2 > buffer_.size()) flush();
        return buffer_.data() + used_;
    }
    void endLine(char* end) {
        if (crlf_) *end++ = '\r';
        *end++ = '\n';
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    void text(std::string_view first, std::string_view second = {}) {
        char* p = line(first.size() + second.size());
        p = std::copy(first.begin(), first.end(), p);
        endLine(std::copy(second.begin(), second.end(), p));
    }
    bool failed() const { return failed_; }
    void flush() {
        if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
        used_ = 0;
    }

private:
    std::FILE* file_;
    bool crlf_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

char* putUnsigned(char* p, uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

// Six decimals, as figure programs write coordinates; a value that rounds to zero has no sign.
char* putFixed6(char* p, double value) {
    long long scaled = std::llround(value * 1e6);
    if (scaled < 0) {
        *p++ = '-';
        scaled = -scaled;
    }
    p = putUnsigned(p, static_cast<uint64_t>(scaled / 1000000));
    *p++ = '.';
    auto fraction = static_cast<unsigned>(scaled % 1000000);
    for (int digit = 5; digit >= 0; --digit, fraction /= 10) p[digit] = static_cast<char>('0' + fraction % 10);
    return p + 6;
}

void putNumbers(Output& out, std::string_view keyword, std::initializer_list<double> values) {
    char* p = out.line(keyword.size() + 24 * values.size());
    p = std::copy(keyword.begin(), keyword.end(), p);
    for (double value : values) {
        *p++ = ' ';
        p = putFixed6(p, value);
    }
    out.endLine(p);
}

struct WritingSink {
    void group(const Tube& tube) { out.text("g ", tube.name); }
    void material(int index) { out.text("usemtl ", kMaterials[index]); }
    void face(const Tube& tube, const int (*corners)[2], int count) {
        char* p = out.line(2 + 33 * static_cast<std::size_t>(count));
        *p++ = 'f';
        for (int i = 0; i < count; ++i) {
            const uint32_t vertex = tube.vertex(corners[i][0], corners[i][1]);
            *p++ = ' ';
            p = putUnsigned(p, vertex);
            *p++ = '/';
            p = putUnsigned(p, tube.uv(corners[i][0], corners[i][1]));
            *p++ = '/';
            p = putUnsigned(p, vertex);
        }
        out.endLine(p);
    }
    Output& out;
};

struct Angles {
    std::vector<double> cos, sin, bump;
};

Angles anglesOf(const Tube& tube) {
    Angles angles;
    for (int col = 0; col < tube.cols; ++col) {
        const double theta = 2 * std::numbers::pi * col / tube.cols;
        angles.cos.push_back(std::cos(theta));
        angles.sin.push_back(std::sin(theta));
        angles.bump.push_back(1 + 0.04 * std::cos(5 * theta));
    }
    return angles;
}

// How far along x the figure has walked (--pose).
double walked = 0;
constexpr double kStep = 0.01;

// A point of the tube's own frame (across a, along h, across b) in figure space.
void putPoint(Output& out, std::string_view keyword, const Tube& tube, double a, double h, double b,
              bool offset) {
    const double x = offset ? tube.cx + walked : 0, y = offset ? tube.cy : 0, z = offset ? tube.cz : 0;
    if (tube.alongX)
        putNumbers(out, keyword, {x + h, y + a, z + b});
    else
        putNumbers(out, keyword, {x + a, y + h, z + b});
}

void writeVertices(Output& out, const std::vector<Tube>& tubes) {
    for (const Tube& tube : tubes) {
        const Angles angles = anglesOf(tube);
        for (int row = 0; row <= tube.rows; ++row) {
            const double t = static_cast<double>(row) / tube.rows;
            const double ring = tube.radius * (0.8 + 0.35 * std::sin(std::numbers::pi * t));
            for (int col = 0; col < tube.cols; ++col) {
                const double r = ring * angles.bump[col];
                putPoint(out, "v", tube, r * angles.cos[col], (t - 0.5) * tube.length, r * angles.sin[col], true);
            }
        }
    }
}

void writeUVs(Output& out, const std::vector<Tube>& tubes) {
    for (const Tube& tube : tubes)
        for (int row = 0; row <= tube.rows; ++row)
            for (int col = 0; col <= tube.cols; ++col)
                putNumbers(out, "vt", {tube.u0 + 0.108 * col / tube.cols, tube.v0 + 0.108 * row / tube.rows});
}

void writeNormals(Output& out, const std::vector<Tube>& tubes) {
    for (const Tube& tube : tubes) {
        const Angles angles = anglesOf(tube);
        for (int row = 0; row <= tube.rows; ++row)
            for (int col = 0; col < tube.cols; ++col)
                putPoint(out, "vn", tube, angles.cos[col], 0, angles.sin[col], false);
    }
}

void writeMaterialLibrary(Output& out) {
    Random random(kShapeSeed);
    out.text("# Materials of a make_figure test mesh");
    for (std::string_view name : kMaterials) {
        out.text("newmtl ", name);
        putNumbers(out, "Kd", {random.between(0.2, 1), random.between(0.2, 1), random.between(0.2, 1)});
        putNumbers(out, "Ka", {0, 0, 0});
        putNumbers(out, "Ks", {0.1, 0.1, 0.1});
        out.text("Ns 20");
        out.text("illum 2");
    }
}

std::string fileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string materialLibraryPath(const std::string& objPath) {
    const std::size_t dot = objPath.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > objPath.rfind('/') + 1;
    return (hasExtension ? objPath.substr(0, dot) : objPath) + ".mtl";
}

int usage() {
    std::fputs("usage: make_figure TRIANGLES OUT.obj [--lf|--crlf] [--pose K]\n", stderr);
    return 2;
}

// The tubes cut to exactly the triangles asked for, with their index bases set.
struct Figure {
    std::vector<Tube> tubes;
    uint64_t triangles = 0, vertices = 0, uvs = 0, faces = 0;
};

Figure planFigure(uint64_t triangles) {
    Figure figure;
    figure.triangles = triangles;
    Random random(kShapeSeed);
    figure.tubes = planTubes(triangles, random);
    CountingSink counting;
    const WalkEnd end = walkFaces(figure.tubes, triangles, counting);
    figure.tubes.resize(end.tubes);
    figure.tubes.back().rows = end.rowsOfLast;
    figure.faces = end.faces;
    for (Tube& tube : figure.tubes) {
        tube.firstVertex = static_cast<uint32_t>(figure.vertices + 1);
        tube.firstUV = static_cast<uint32_t>(figure.uvs + 1);
        figure.vertices += tube.vertexCount();
        figure.uvs += tube.uvCount();
    }
    return figure;
}

void writeFigure(Output& out, const Figure& figure, const std::string& materialLibrary) {
    char header[256];
    std::snprintf(header, sizeof header, "# Figure-like test mesh made by make_figure: %llu triangles",
                  static_cast<unsigned long long>(figure.triangles));
    out.text(header);
    std::snprintf(header, sizeof header, "# %llu v, %llu vt, %llu vn, %llu faces, %zu groups, %zu materials",
                  static_cast<unsigned long long>(figure.vertices), static_cast<unsigned long long>(figure.uvs),
                  static_cast<unsigned long long>(figure.vertices), static_cast<unsigned long long>(figure.faces),
                  figure.tubes.size(), kMaterials.size());
    out.text(header);
    out.text("mtllib ", materialLibrary);
    writeVertices(out, figure.tubes);
    writeUVs(out, figure.tubes);
    writeNormals(out, figure.tubes);
    WritingSink writing{out};
    walkFaces(figure.tubes, figure.triangles, writing);
}

// Writes a file through write(Output&); false, with a message, when it is not written whole.
template <class Write>
bool writeFile(const std::string& path, bool crlf, Write write) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_figure: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = false;
    {
        Output out(file, crlf);
        write(out);
        out.flush();
        written = !out.failed();
    }
    written = std::fclose(file) == 0 && written;
    if (!written) std::fprintf(stderr, "make_figure: writing %s failed\n", path.c_str());
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) return usage();
    uint64_t triangles = 0;
    const std::string_view count = argv[1];
    const auto parsed = std::from_chars(count.data(), count.data() + count.size(), triangles);
    if (parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || triangles == 0 ||
        triangles > 1'000'000'000)
        return usage();
    bool crlf = false;
    for (int i = 3; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--lf" || option == "--crlf") {
            crlf = option == "--crlf";
        } else if (option == "--pose" && i + 1 < argc) {
            const std::string_view pose = argv[++i];
            unsigned frame = 0;
            const auto read = std::from_chars(pose.data(), pose.data() + pose.size(), frame);
            if (read.ec != std::errc() || read.ptr != pose.data() + pose.size() || frame > 1'000'000) return usage();
            walked = kStep * frame;
        } else {
            return usage();
        }
    }
    const std::string objPath = argv[2];
    const std::string mtlPath = materialLibraryPath(objPath);
    const Figure figure = planFigure(triangles);
    const bool written = writeFile(mtlPath, crlf, writeMaterialLibrary) &&
                         writeFile(objPath, crlf, [&](Output& out) { writeFigure(out, figure, fileNamePart(mtlPath)); });
    return written ? 0 : 1;
}
