/*
 * Keeps a constant table of mesh dialects and answers lookups and user-facing lists from it. A
 * lookup by MeshType searches the whole table, while the lists draw on a filtered copy of the rows
 * that have a convert writer. A row without one can therefore be looked up but is never listed.
 */
#include "pov/dialects.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pov/writers.h"

namespace marlquin {

namespace {

// PCM 3 is offered by a hidden option only; no writer knows it.
constexpr std::array kDialects{
    Dialect{0, "TriMap macro", "TriMap macro mesh", ExportPOVMesh, nullptr, true, {}, "#include \"Trimap.mcr\"", true,
            "the TriMap dialect needs Trimap.mcr and Marlquin.tga"},
    Dialect{1, "uvPOV mesh", "uvPOV mesh", WriteuvPOVMesh, ExportPOVMesh, false, kMegaPovVersionLine, {}, false, {}},
    Dialect{2, "uvPOV mesh2", "mesh2", WriteuvPOVMesh2, WriteuvPOVMesh2, false, kMegaPovVersionLine, {}, false, {}},
    Dialect{3, "PCM 3 mesh", {}, nullptr, nullptr, false, kMegaPovVersionLine, {}, false, {}},
    Dialect{kPovRay37, "POV-Ray 3.7", "POV-Ray 3.7 mesh2", WritePOV37Mesh2, WritePOV37Mesh2, false, "#version 3.7;",
            "global_settings { assumed_gamma 1.0 }", true, {}},
};
constexpr Dialect kSceneOnly{-1, "scene only", {}, nullptr, nullptr, false, kMegaPovVersionLine, {}, false, {}};

const std::vector<Dialect>& written() {
    // Built on the first call and unchanged afterwards, so spans and references into it stay valid
    // until the program exits. The copy keeps the table's order, which the lists show.
    static const std::vector<Dialect> rows = [] {
        std::vector<Dialect> kept;
        std::copy_if(kDialects.begin(), kDialects.end(), std::back_inserter(kept),
                     [](const Dialect& d) { return d.convertWriter != nullptr; });
        return kept;
    }();
    return rows;
}

// "0, 1, 2 and 4"
template <typename Keep>
std::string meshTypesOf(Keep keep) {
    std::vector<int16_t> types;
    for (const Dialect& d : written())
        if (keep(d)) types.push_back(d.meshType);
    std::string list;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // With four types, the second and third follow a comma and the last follows "and"; a
        // single type gets no separator.
        if (i > 0) list += i + 1 == types.size() ? " and " : ", ";
        list += std::to_string(types[i]);
    }
    return list;
}

}  // namespace

const Dialect& dialectOf(int16_t meshType) {
    for (const Dialect& d : kDialects)
        if (d.meshType == meshType) return d;
    // Returning a static row spares callers a null check.
    return kSceneOnly;
}

std::span<const Dialect> writtenDialects() { return written(); }

std::string writtenMeshTypes() {
    return meshTypesOf([](const Dialect&) { return true; });
}

// Gives "1 and 2": type 3 is not rendered either, but written() has already dropped it.
std::string meshTypesNotRenderedIn37() {
    return meshTypesOf([](const Dialect& d) { return !d.rendersIn37; });
}

std::string dialectHelpList() {
    std::string list;
    for (const Dialect& d : written()) {
        if (!list.empty()) list += ", ";
        list += std::to_string(d.meshType) + " " + std::string(d.helpName);
    }
    return list;
}

}  // namespace marlquin
