/*
 * Turns free text, such as a file's or a material's name, into identifiers POV-Ray accepts, and
 * builds the set of names that one converted model declares. Text is reduced to letters, digits
 * and "_", then cut to length, then kept apart from reserved words. The model's own identifier is
 * settled first, and the other names are derived from it in a fixed order, because whichever
 * claims a name first keeps it and a later one gets a suffix.
 */
#include "pov/identifiers.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "mesh/job.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/pov_strings.h"
#include "pov/pov_keywords.h"

namespace marlquin {

namespace {

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters and digits kept, every run of other characters one "_"; blanks around trimmed.
std::string cleaned(std::string_view text) {
    // Only spaces are trimmed, while any other sign at an end becomes "_": "#1 red " gives
    // "_1_red".
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string result;
    for (char c : text) {
        if (isLetterOrDigit(c))
            result += c;
        else if (result.empty() || result.back() != '_')
            result += '_';
    }
    return result;
}

std::string unreserved(std::string identifier) {
    if (isPovKeyword(identifier)) identifier += '_';
    return identifier;
}

// Cut, where too long for POV-Ray, to its start, `mark` and the material's number, which no
// identifier of a name ends in.
std::string withinLimit(std::string identifier, std::string_view mark, int material) {
    if (identifier.size() <= kMostPovStringChars) return identifier;
    const std::string number = std::to_string(material);
    identifier.resize(kMostPovStringChars - mark.size() - number.size());
    return identifier.append(mark).append(number);
}

}  // namespace

bool isPovKeyword(std::string_view word) {
    // The binary search needs kPovKeywords to stay sorted; a word added out of order could be
    // missed. Case counts in the comparison.
    return std::binary_search(std::begin(kPovKeywords), std::end(kPovKeywords), word);
}

std::string povIdentifierOf(std::string_view text) {
    std::string identifier = cleaned(text);
    // A lone "_" is what cleaned() leaves of text without a letter or digit, such as "--".
    if (identifier.empty() || identifier == "_") return "model";
    if (isDigit(identifier.front())) identifier.insert(0, 1, '_');
    // The cut follows the insertion above, so that a leading "_" counts towards the limit too.
    if (identifier.size() > kMostModelIdentifierChars) identifier.resize(kMostModelIdentifierChars);
    return unreserved(std::move(identifier));
}

std::string identifierProblem(std::string_view text) {
    // Emptiness is tested first because front() below needs a character.
    if (text.empty()) return "it is empty";
    if (text.size() > kMostModelIdentifierChars)
        return "it is longer than " + std::to_string(kMostModelIdentifierChars) + " characters";
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isLetterOrDigit(c) || c == '_'; }))
        return "only ASCII letters, digits and \"_\" may stand in it";
    if (isDigit(text.front())) return "it begins with a digit";
    if (isPovKeyword(text)) return "it is a word of POV-Ray's own";
    return {};
}

std::string modelIdentifierOf(const RunState& run, std::string_view outputBase) {
    // A name given by the run is used as it stands; only one taken from the output base goes
    // through povIdentifierOf.
    if (!run.ModelName.empty()) return run.ModelName;
    return povIdentifierOf(platform::fileNamePartOfText(outputBase));
}

ModelIdentifiers modelIdentifiersOf(Job& job, std::string_view model) {
    ModelIdentifiers names;
    names.model = model;
    const std::string prefix = names.model + "_";
    std::unordered_set<std::string> taken{names.model};
    std::unordered_map<std::string, int> nextSuffix;  // by identifier, so that many clashes stay cheap
    auto own = [&](std::string identifier, int material) {
        identifier = unreserved(withinLimit(std::move(identifier), "_", material));
        if (taken.insert(identifier).second) return identifier;
        // The count for a clashing identifier starts at 2 and carries on at the next clash: with
        // model "car", three materials that all clean to "skin_1" become car_skin_1, car_skin_1_2
        // and car_skin_1_3.
        int& suffix = nextSuffix.try_emplace(identifier, 2).first->second;
        std::string suffixed;
        do suffixed = unreserved(withinLimit(identifier + "_" + std::to_string(suffix++), "__", material));
        while (!taken.insert(suffixed).second);
        return suffixed;
    };
    // The guard and extents claim their names before any material does, so a material called "min"
    // becomes car_min_2 and the extent keeps car_min.
    names.guard = own(prefix + "inc", 0);
    names.low = own(prefix + "min", 0);
    names.high = own(prefix + "max", 0);
    names.centre = own(prefix + "centre", 0);
    names.textures.push_back(own(prefix + "base_texture", 0));
    // Textures are appended in material order after the base texture, so textures[m] belongs to
    // material m.
    for (int m = 1; m <= job.store.MaterialCount(); ++m) {
        std::string material = cleaned(job.store.Materials[static_cast<int16_t>(m)]);
        if (material.empty() || material == "_") material = "material_" + std::to_string(m);
        const std::string whole = prefix + material;
        if (whole.size() > kMostPovStringChars) names.shortened.push_back(static_cast<int16_t>(m));
        names.textures.push_back(own(whole, m));
    }
    // Claimed last, so that these names give way to textures: beside a material called "faces",
    // the statistic becomes car_faces_2.
    for (auto [name, word] : {std::pair{&names.vertices, "vertices"}, {&names.normals, "normals"}, {&names.uvs, "uvs"},
                              {&names.faces, "faces"}, {&names.triangles, "triangles"}, {&names.groups, "groups"},
                              {&names.materials, "materials"}, {&names.size, "size"}, {&names.area, "area"}})
        *name = own(prefix + word, 0);
    return names;
}

}  // namespace marlquin
