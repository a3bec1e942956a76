/*
 * Splits a path at its last separator into a folder and a name. FolderPart and FileNamePart first
 * ask IsFolderPath, which may look at the disk, and treat an existing folder as all folder and no
 * name; otherwise they hand over to the text versions, which go by the characters alone.
 */
#include "platform/paths.h"

#include "platform/files.h"

namespace marlquin::platform {

namespace {

bool hasDriveColon(std::string_view path, const PathFlavour& flavour) {
    // The first colon must be at index 1, so "C:a" passes and "::a" does not; the character before
    // it is not checked to be a letter.
    return flavour.driveLetters && path.size() >= 2 && path.find(':') == 1;
}

bool namesFolderOnDisk(std::string_view path) { return pathKind(std::string(path)) == PathKind::Folder; }

// The current folder of a drive, as "C:Figure.obj" means it. No drives exist here.
std::string currentFolderOfDrive(char /*drive*/) { return {}; }

}  // namespace

bool IsFolderPath(std::string_view path, const PathFlavour& flavour) {
    if (path == "." || path == "..") return true;
    if (flavour.driveLetters) {
        if (path.size() == 2 && path.find(':') == 1) return true;
        if (path.size() == 3 && path.substr(1, 2) == ":\\") return true;
    }
    return namesFolderOnDisk(path);
}

std::string FolderPart(std::string_view path, const PathFlavour& flavour) {
    if (IsFolderPath(path, flavour)) return std::string(path);
    return folderPartOfText(path, flavour);
}

std::string FileNamePart(std::string_view path, bool cut, const PathFlavour& flavour) {
    return IsFolderPath(path, flavour) ? std::string() : fileNamePartOfText(path, cut, flavour);
}

std::string folderPartOfText(std::string_view path, const PathFlavour& flavour) {
    // The separator itself is dropped: "a/b/c" gives "a/b".
    if (auto last = path.rfind(flavour.separator); last != std::string_view::npos) return std::string(path.substr(0, last));
    if (hasDriveColon(path, flavour)) return currentFolderOfDrive(path[0]);
    return {};
}

std::string fileNamePartOfText(std::string_view path, bool cut, const PathFlavour& flavour) {
    std::string_view name = path;
    if (auto last = path.rfind(flavour.separator); last != std::string_view::npos)
        name = path.substr(last + 1);
    else if (hasDriveColon(path, flavour))
        name = path.substr(2);
    // "plot.tar.gz" becomes "plot" and ".rc" becomes empty; without a dot, find gives npos and the
    // whole name stays.
    if (cut) name = name.substr(0, name.find('.'));
    return std::string(name);
}

}  // namespace marlquin::platform
