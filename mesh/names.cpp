/*
 * Folds the ASCII capitals of names so that spellings differing only in those compare equal, and
 * gives each distinct folded name a position that stays fixed until the list is cleared; the
 * spelling added first is the one stored.
 */
#include "mesh/names.h"

#include <limits>

#include "run/checked.h"

namespace marlquin {

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::string asciiFolded(std::string_view text) {
    std::string key(text);
    for (char& c : key) c = foldAscii(c);
    return key;
}

bool asciiEqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

void NameList::clear() {
    names_.assign(1, std::string());
    positions_.clear();
}

int16_t NameList::add(std::string_view name) {
    auto [where, added] = positions_.try_emplace(asciiFolded(name), int16_t{0});
    if (!added) return where->second;
    // The empty name takes a slot, so size 32768 means 32767 added names; the placeholder key goes
    // before the failure is reported.
    if (names_.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max())) {
        positions_.erase(where);
        failOverflow("the number of distinct names");
    }
    names_.emplace_back(name);
    where->second = count();
    return where->second;
}

}  // namespace marlquin
