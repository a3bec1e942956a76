/*
 * Decides which text may stand in a POV-Ray string and maps image kinds to their keywords. The
 * path check builds on the two byte tests and gives its answer as a phrase, empty when nothing is
 * wrong.
 */
#include "pov/pov_strings.h"

#include <algorithm>

namespace marlquin {

std::string_view povImageKeyword(ImageKind kind) {
    switch (kind) {
        case ImageKind::None: return {};
        case ImageKind::Png: return "png";
        case ImageKind::Jpeg: return "jpeg";
        case ImageKind::Tga: return "tga";
        case ImageKind::Tiff: return "tiff";
        case ImageKind::Ppm: return "ppm";
        case ImageKind::Gif: return "gif";
        case ImageKind::Bmp: return "bmp";
        case ImageKind::Exr: return "exr";
        case ImageKind::Hdr: return "hdr";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

bool breaksPovString(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
    });
}

bool hasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool isPlainPovString(std::string_view text) { return !breaksPovString(text) && !hasNonAscii(text); }

std::string povImagePathProblem(std::string_view path) {
    if (!isPlainPovString(path))
        return "has a double quote, a control character or a letter outside ASCII in its path, which a POV-Ray 3.7 "
               "scene cannot name";
    // A path of 255 characters passes and one of 256 does not. Bytes equal characters here, as
    // anything outside ASCII has already been turned away.
    if (path.size() > kMostPovStringChars)
        return "has a path of " + std::to_string(path.size()) + " characters, more than the " +
               std::to_string(kMostPovStringChars) + " a POV-Ray 3.7 string can hold";
    return {};
}

}  // namespace marlquin
