#pragma once
// Splitting a path into its folder and its file name. Two flavours: the native one of this
// system (separator "/", no drive letters) and the Windows one ("\", drive letters and colons),
// kept for paths that come from Windows files and for its tests.
#include <string>
#include <string_view>

namespace marlquin::platform {

struct PathFlavour {
    char separator;
    bool driveLetters;
};

inline constexpr PathFlavour kPosixPaths{'/', false};
inline constexpr PathFlavour kWindowsPaths{'\\', true};
inline constexpr PathFlavour kNativePaths = kPosixPaths;

// True when the path names a folder (or, in the Windows flavour, a drive).
bool IsFolderPath(std::string_view path, const PathFlavour& flavour = kNativePaths);
std::string FolderPart(std::string_view path, const PathFlavour& flavour = kNativePaths);
// With cut, the name ends before its first ".".
std::string FileNamePart(std::string_view path, bool cut = false, const PathFlavour& flavour = kNativePaths);

// The same two parts read from the text alone, whatever stands on disk under the path: for the
// names of files to be written, which a folder of the same name does not make into folders.
std::string folderPartOfText(std::string_view path, const PathFlavour& flavour = kNativePaths);
std::string fileNamePartOfText(std::string_view path, bool cut = false, const PathFlavour& flavour = kNativePaths);

}  // namespace marlquin::platform
