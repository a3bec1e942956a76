#include "pov/obj_writer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "mesh/job.h"
#include "pov/conventions.h"
#include "pov/output.h"
#include "run/error.h"

namespace marlquin {

namespace {

namespace fs = std::filesystem;

// The shortest text that reads back as the same double; zero without its sign.
char* putExact(char* at, double value, const std::string& path) {
    requireWritable(value, path);
    *at++ = ' ';
    return std::to_chars(at, at + kMaxNumberChars, value == 0 ? 0.0 : value).ptr;
}

// A statement of its keyword and its numbers.
template <class... Numbers>
void exactLine(OutputFile& out, std::string_view keyword, Numbers... numbers) {
    char* at = out.room(keyword.size() + sizeof...(Numbers) * (kMaxNumberChars + 1));
    at = std::copy(keyword.begin(), keyword.end(), at);
    ((at = putExact(at, numbers, out.path())), ...);
    out.used(at);
    out.endLine();
}

void writeElements(OutputFile& out, const MeshStore& s) {
    for (std::size_t v = 1; v < s.Vertices.size(); ++v) exactLine(out, "v", s.Vertices[v].X, s.Vertices[v].Y, s.Vertices[v].Z);
    for (std::size_t t = 1; t < s.UVs.size(); ++t) exactLine(out, "vt", s.UVs[t].U, s.UVs[t].V);
    for (std::size_t n = 1; n < s.Normals.size(); ++n) exactLine(out, "vn", s.Normals[n].X, s.Normals[n].Y, s.Normals[n].Z);
}

// v, v/t, v//n or v/t/n, as the corner has them.
void putCorner(OutputFile& out, const Corner& c) {
    out.append(' ', Bare{c.vertex});
    if (c.uv == 0 && c.normal == 0) return;
    if (c.normal == 0) return out.append('/', Bare{c.uv});
    if (c.uv == 0) return out.append("//", Bare{c.normal});
    out.append('/', Bare{c.uv}, '/', Bare{c.normal});
}

// The names of a list are numbered by their first statement, also those no face uses: each is
// named in order before the first face of a later one, and those left at the end.
class NamesInOrder {
public:
    NamesInOrder(OutputFile& out, const NameList& names, std::string_view keyword) : out_(out), names_(names), keyword_(keyword) {}

    void use(int16_t index) {
        if (index == current_) return;
        while (named_ < index) name(++named_);
        name(current_ = index);
    }
    void nameTheRest() {
        while (named_ < names_.count()) name(++named_);
    }

private:
    void name(int16_t index) { out_.line(keyword_, ' ', names_[index]); }

    OutputFile& out_;
    const NameList& names_;
    std::string_view keyword_;
    int16_t named_ = 0, current_ = 0;
};

void writeFaces(Job& job, OutputFile& out) {
    const MeshStore& s = job.store;
    NamesInOrder groups(out, s.Groups, "g"), materials(out, s.Materials, "usemtl");
    for (int32_t f = 1; f <= s.FaceCount(); ++f) {
        const FaceRecord& face = s.Faces[static_cast<std::size_t>(f)];
        if (face.NumVertices < 3) continue;  // the reader made nothing of it
        groups.use(face.GroupIndex);
        materials.use(face.MaterialIndex);
        out.put('f');
        const Corner* corners = s.corners(face);
        for (int k = 0; k < face.NumVertices; ++k) putCorner(out, corners[k]);
        out.endLine();
        if (job.run.Cancelled) return;
    }
    groups.nameTheRest();
    materials.nameTheRest();
}

// A file named relative to the source's folder, copied to the same place relative to the written
// file's; one that lies outside the source's folder (through "..") is left where it is.
void copyBeside(Job& job, const fs::path& from, const fs::path& to, const std::string& name) {
    const fs::path relative = fs::path(name).lexically_normal();
    if (name.empty() || relative.is_absolute() || *relative.begin() == ".." || !fs::is_regular_file(from / relative)) return;
    const std::string target = (to / relative).string();
    CheckOverwrite(job, target);
    if (job.run.Cancelled) return;
    std::error_code error;
    fs::create_directories(fs::path(target).parent_path(), error);
    if (!error) fs::copy_file(from / relative, target, fs::copy_options::overwrite_existing, error);
    if (!error) return;
    job.run.CurrentProcedure = "in WriteOBJ";
    fail(target + ": could not be copied: " + error.message());
}

// Into another folder go the material libraries that the mtllib lines name, each of their words
// a file, and the images they map, so that the file written reads as its source does.
void copyLibraries(Job& job, const std::string& path) {
    const MeshStore& s = job.store;
    const fs::path from = fs::path(job.run.SourceFile).parent_path(), to = fs::path(path).parent_path();
    std::error_code same;
    if (s.MaterialLibraries.empty() || fs::equivalent(from.empty() ? "." : from, to.empty() ? "." : to, same)) return;
    for (const std::string& text : s.MaterialLibraries) {
        std::string_view names = text;
        while (!names.empty() && !job.run.Cancelled) {
            const std::size_t end = std::min(names.find(' '), names.size());
            copyBeside(job, from, to, std::string(names.substr(0, end)));
            names.remove_prefix(std::min(end + 1, names.size()));
        }
    }
    for (const LibraryMaterial& m : s.Library.materials())
        for (const std::string* image : {&m.image, &m.opacityImage.path, &m.bumpImage.path})
            if (!job.run.Cancelled) copyBeside(job, from, to, *image);
}

}  // namespace

void WriteOBJ(Job& job, const std::string& path) {
    job.run.CurrentProcedure = "in WriteOBJ";
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    copyLibraries(job, path);
    if (job.run.Cancelled) return;
    OutputFile out(job, path, "in WriteOBJ");
    out.line("# Written by Marlquin " MARLQUIN_VERSION);
    for (const std::string& library : job.store.MaterialLibraries) out.line("mtllib ", library);
    writeElements(out, job.store);
    writeFaces(job, out);
    if (job.run.Cancelled) return;
    out.close();
}

}  // namespace marlquin
