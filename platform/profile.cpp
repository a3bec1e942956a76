#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/files.h"

namespace marlquin::platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The whole text of a regular file of at most kLargestProfile bytes; empty for a missing file.
std::optional<std::string> loadProfile(const std::string& path, std::error_code& error) {
    error.clear();
    // Non-blocking, so that a pipe of that name is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::string();
        error = lastError();
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else if (static_cast<std::size_t>(info.st_size) > kLargestProfile) {
        error = std::make_error_code(std::errc::file_too_large);
    } else {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = lastError();
                break;
            }
            if (n == 0) break;  // the file shrank while it was read
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (error) return std::nullopt;
    return text;
}

// One line of a profile, without its line break.
struct Line {
    std::size_t begin;
    std::size_t end;    // where the line break starts
    std::size_t next;   // where the next line starts
};

enum class LineKind { Other, Section, Key };

struct Parsed {
    LineKind kind = LineKind::Other;
    std::string_view name;   // of the section or the key
    std::string_view value;  // of a key
};

Parsed parseLine(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() == ';') return {};
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) return {};
        return {LineKind::Section, trimBlanks(line.substr(1, close - 1)), {}};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    return {LineKind::Key, trimBlanks(line.substr(0, equals)), trimBlanks(line.substr(equals + 1))};
}

// Walks the lines of a profile text; a UTF-8 byte order mark before the first line is skipped.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
    }
    bool next(Line& line) {
        if (position_ >= text_.size()) return false;
        std::size_t lf = text_.find('\n', position_);
        line.begin = position_;
        line.next = lf == std::string_view::npos ? text_.size() : lf + 1;
        line.end = lf == std::string_view::npos ? text_.size() : lf;
        if (line.end > line.begin && text_[line.end - 1] == '\r') --line.end;
        position_ = line.next;
        return true;
    }
    std::string_view text(const Line& line) const { return text_.substr(line.begin, line.end - line.begin); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Where a key stands in a profile text: its line, or where a new line for it goes.
struct Place {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine{};
    std::string_view storedKey;
    std::string_view value;
    std::size_t sectionEnd = 0;  // after the last line of the section that is not blank
};

// The first key of that name in the first section of that name.
Place locate(std::string_view text, std::string_view section, std::string_view key) {
    Place place;
    Lines lines(text);
    Line line{};
    bool inSection = false;
    while (lines.next(line)) {
        const Parsed parsed = parseLine(lines.text(line));
        if (parsed.kind == LineKind::Section) {
            if (inSection) break;
            inSection = sameIgnoringCase(parsed.name, section);
            if (inSection) {
                place.sectionFound = true;
                place.sectionEnd = line.next;
            }
            continue;
        }
        if (!inSection) continue;
        if (!trimBlanks(lines.text(line)).empty()) place.sectionEnd = line.next;
        if (parsed.kind == LineKind::Key && sameIgnoringCase(parsed.name, key)) {
            place.keyFound = true;
            place.keyLine = line;
            place.storedKey = parsed.name;
            place.value = parsed.value;
            return place;
        }
    }
    return place;
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The line break of the file's first line, so that added lines match the others.
std::string_view lineBreakOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

bool fitsOneLine(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// True for an empty text and for one whose last line holds only blanks; text ends with a break.
bool endsWithBlankLine(std::string_view text) {
    if (text.empty()) return true;
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::size_t lf = text.rfind('\n');
    return trimBlanks(text.substr(lf == std::string_view::npos ? 0 : lf + 1)).empty();
}

std::string withKeySet(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
    const Place place = locate(text, section, key);
    const std::string_view lineBreak = lineBreakOf(text);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (place.keyFound) {
        // The line's indentation and the key's spelling stay.
        result.append(text.substr(0, static_cast<std::size_t>(place.storedKey.data() + place.storedKey.size() - text.data())));
        result.append("=").append(value);
        result.append(text.substr(place.keyLine.end));
        return result;
    }
    if (place.sectionFound) {
        result.append(text.substr(0, place.sectionEnd));
        if (result.back() != '\n') result.append(lineBreak);  // the section's last line ended the file
        result.append(key).append("=").append(value).append(lineBreak);
        result.append(text.substr(place.sectionEnd));
        return result;
    }
    result.append(text);
    if (!result.empty() && result.back() != '\n') result.append(lineBreak);
    if (!endsWithBlankLine(result)) result.append(lineBreak);  // a blank line between the sections
    result.append("[").append(section).append("]").append(lineBreak);
    result.append(key).append("=").append(value).append(lineBreak);
    return result;
}

// The file a write replaces: a link's target, so that the link stays.
std::string writtenPath(const std::string& file) {
    std::error_code ignored;
    if (!std::filesystem::is_symlink(file, ignored)) return file;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, ignored);
    return ignored ? file : target.string();
}

// Missing folders are made private to the user, as configuration folders are.
std::error_code makeFolders(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (folder.empty() || std::filesystem::is_directory(folder, ignored)) return {};
    if (std::error_code error = makeFolders(folder.parent_path())) return error;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    return {};
}

std::error_code replaceFile(const std::string& path, std::string_view content) {
    std::error_code error = makeFolders(std::filesystem::path(path).parent_path());
    if (error) return error;
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    auto target = localFileSystem().create(path, error);
    if (!target) return error;
    if ((error = target->write(content.data(), content.size()))) return error;
    if ((error = target->close())) return error;
    if (existed) ::chmod(path.c_str(), before.st_mode & 07777);  // the file keeps who may read it
    return {};
}

}  // namespace

std::size_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    char* buffer, std::size_t size, const std::string& file) {
    if (size == 0) return 0;
    std::string_view result = def;
    while (!result.empty() && isBlank(result.back())) result.remove_suffix(1);
    std::error_code error;
    const std::optional<std::string> text = loadProfile(file, error);
    if (text) {
        if (const Place place = locate(*text, section, key); place.keyFound) result = unquoted(place.value);
    }
    result = result.substr(0, std::min(result.find('\0'), size - 1));
    std::memcpy(buffer, result.data(), result.size());
    buffer[result.size()] = '\0';
    return result.size();
}

std::error_code WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                                          const std::string& file) {
    if (!fitsOneLine(section) || !fitsOneLine(key) || !fitsOneLine(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return std::make_error_code(std::errc::invalid_argument);
    const std::string path = writtenPath(file);
    std::error_code error;
    const std::optional<std::string> text = loadProfile(path, error);
    if (!text) return error;
    std::string changed = withKeySet(*text, section, key, value);
    // A file that would grow past what is read would give the defaults from then on, for good.
    if (changed.size() > kLargestProfile) return std::make_error_code(std::errc::file_too_large);
    return replaceFile(path, changed);
}

}  // namespace marlquin::platform
