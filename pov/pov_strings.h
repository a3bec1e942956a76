#pragma once
// What a string of a POV-Ray 3.7 scene can hold, and the keywords that name an image's kind.
#include <cstddef>
#include <string>
#include <string_view>

#include "mesh/material_library.h"

namespace marlquin {

// The keyword that names the kind in an image_map ("png", "jpeg", ...); empty for None.
std::string_view povImageKeyword(ImageKind kind);

// True when the text holds what would end or escape a POV-Ray string: a double quote, a backslash
// or a control character.
bool breaksPovString(std::string_view text);
// True when it holds a byte outside ASCII, which POV-Ray 3.7 reads as a blank.
bool hasNonAscii(std::string_view text);
// True when the text can stand between the double quotes of a POV-Ray string as it is and reach
// POV-Ray 3.7 unchanged: no double quote, no backslash (POV-Ray reads it as an escape), no
// control character, and no byte outside ASCII (POV-Ray 3.7 replaces those by blanks).
bool isPlainPovString(std::string_view text);
// POV-Ray 3.7 stops at a string or an identifier longer than this ("String too long").
inline constexpr std::size_t kMostPovStringChars = 255;

// Why a POV-Ray 3.7 scene cannot name an image by this path, for a warning ("has a path of 300
// characters, ..."); empty when it can. The rule the material libraries are read by.
std::string povImagePathProblem(std::string_view path);

}  // namespace marlquin
