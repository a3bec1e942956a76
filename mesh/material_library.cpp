/*
 * Keeps materials in definition order, with a map from folded name to index for lookup.
 */
#include "mesh/material_library.h"

#include "mesh/names.h"

namespace marlquin {

const LibraryMaterial* MaterialLibrary::find(std::string_view name) const {
    auto where = positions_.find(asciiFolded(name));
    // The pointer leads into materials_, so an add that makes the vector grow invalidates it.
    return where == positions_.end() ? nullptr : &materials_[where->second];
}

std::vector<const LibraryMaterial*> MaterialLibrary::materialsOf(const NameList& names) const {
    // Slot 0 stays null; two names give three slots.
    std::vector<const LibraryMaterial*> found(static_cast<std::size_t>(names.count()) + 1, nullptr);
    for (int m = 1; m <= names.count(); ++m) found[m] = find(names[static_cast<int16_t>(m)]);
    return found;
}

bool MaterialLibrary::add(LibraryMaterial material) {
    // The size before the push is the new material's index.
    auto [where, added] = positions_.try_emplace(asciiFolded(material.name), materials_.size());
    if (added) materials_.push_back(std::move(material));
    return added;
}

}  // namespace marlquin
