#pragma once
// Names as the OBJ file and its material libraries compare them: ASCII letters folded.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marlquin {

bool asciiEqualFolded(std::string_view a, std::string_view b);
// The text with its ASCII capital letters made small: the key under which names compare.
std::string asciiFolded(std::string_view text);

// A list of names whose lookup folds ASCII letters; position 0 always holds the empty name.
class NameList {
public:
    NameList() { clear(); }
    void clear();
    // Position of the name, adding it when new; raising the count past 32767 is an overflow.
    int16_t add(std::string_view name);
    int16_t count() const { return static_cast<int16_t>(names_.size() - 1); }
    const std::string& operator[](int16_t index) const { return names_.at(static_cast<std::size_t>(index)); }
    bool contains(int16_t index) const { return index >= 0 && index <= count(); }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int16_t> positions_;  // folded name -> position
};

}  // namespace marlquin
