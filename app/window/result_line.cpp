/*
 * Words the status bar's line on written files: writtenLine joins the names through listed and
 * adds the folder as given, which folderShown can shorten beforehand.
 */
#include "app/window/result_line.h"

namespace marlquin::window {

namespace {

// Three names give "a, b and c", one stands alone, and none gives an empty text.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::string folderShown(std::string_view folder, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || home == "/" || !folder.starts_with(home)) return std::string(folder);
    const std::string_view rest = folder.substr(home.size());
    // The match must end at a folder boundary: with home "/home/me", "/home/me/models" becomes
    // "~/models" but "/home/menu" stays whole.
    if (!rest.empty() && rest.front() != '/') return std::string(folder);
    std::string shown = "~";
    shown += rest;
    return shown;
}

std::string writtenLine(const std::vector<std::vector<std::string>>& filesOfEach, std::string_view folder) {
    if (filesOfEach.empty()) return {};
    std::vector<std::string> names;
    // With three entries only the first is named, and the line goes on with "and the files of 2
    // more".
    const std::size_t named = filesOfEach.size() <= 2 ? filesOfEach.size() : 1;
    for (std::size_t i = 0; i < named; ++i) names.insert(names.end(), filesOfEach[i].begin(), filesOfEach[i].end());
    std::string line = listed(names);
    if (named < filesOfEach.size())
        line += " and the files of " + std::to_string(filesOfEach.size() - named) + " more";
    return line + " in " + std::string(folder);
}

}  // namespace marlquin::window
