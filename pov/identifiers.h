#pragma once
// The names a POV-Ray 3.7 model include declares, all under the model's own identifier, so that a
// scene can include any number of converted models side by side: the mesh (NAME), its textures
// (NAME_<material>), its extents (NAME_min, NAME_max, NAME_centre), its statistics and its include
// guard.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlquin {

struct Job;
struct RunState;

// True for a word POV-Ray 3.7 reserves: a keyword, a built-in function or constant.
bool isPovKeyword(std::string_view word);

// The model's identifier is at most this long, so that every name under it stays within POV-Ray's
// limit.
inline constexpr std::size_t kMostModelIdentifierChars = 128;

// A valid POV-Ray identifier made from the text: ASCII letters and digits kept, every run of other
// characters one "_", "_" before a leading digit, "_" after a keyword, cut to
// kMostModelIdentifierChars; "model" when nothing is left.
std::string povIdentifierOf(std::string_view text);

// Why the text cannot be a model's identifier as it stands, or empty.
std::string identifierProblem(std::string_view text);

// The model's identifier: the one the run names, or one made from the output base's name.
std::string modelIdentifierOf(const RunState& run, std::string_view outputBase);

struct ModelIdentifiers {
    std::string model;                  // the mesh
    std::string guard;                  // declared by the include's first inclusion
    std::string low, high, centre;      // the extents
    std::vector<std::string> textures;  // of materials 0 (the base texture) to MaterialCount
    // The statistics an include may open with, besides the extents above; named after the
    // textures, so that asking for them renames no texture.
    std::string vertices, normals, uvs, faces, triangles, groups, materials, size, area;
    std::vector<int16_t> shortened;     // the materials whose identifier was cut to POV-Ray's limit
};

// Each name its own: a texture whose identifier another name already holds (skin-1 and skin_1, or
// a material named "min") gets "_2" and up.
ModelIdentifiers modelIdentifiersOf(Job& job, std::string_view model);

}  // namespace marlquin
