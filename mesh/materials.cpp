#include "mesh/materials.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "run/error.h"
#include "mesh/job.h"
#include "mesh/line_reader.h"
#include "numbers/from_text.h"
#include "mesh/store.h"
#include "platform/paths.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kQuotedTextLimit = 200;
// Message boxes shown for one OBJ file's libraries; the rest are counted in one more box, so
// that a library with a problem in every material does not bury the user.
constexpr int kWarningsShown = 10;

std::string inQuotes(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(excerpt(text, kQuotedTextLimit)).push_back('"');
    return quoted;
}

// Splits off the first blank-separated word of text.
std::string_view takeWord(std::string_view& text) {
    text = trimLeadingBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string_view word = text.substr(0, end);
    text = trimLeadingBlanks(text.substr(end));
    return word;
}

// The value of a whole word that is a decimal number ("+" allowed in front); nothing otherwise,
// also for a value beyond the range of a double.
std::optional<double> numberOf(std::string_view word) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
    double value = 0;
    const char* last = word.data() + word.size();
    auto [end, error] = std::from_chars(word.data(), last, value);
    if (word.empty() || error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string withForwardSlashes(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool hasQuoteOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return c == '"' || byte < 0x20 || byte == 0x7F;
    });
}

// A file that a library or an OBJ file names, found on disk.
struct FoundFile {
    fs::path written;  // relative to the OBJ file's folder, or absolute
    fs::path onDisk;
    bool caseDiffers = false;  // found under a name in another letter case than the one given
};

// The entry of the folder whose name is the given one in any letter case (as libraries made on
// Windows name their files); empty when there is none.
fs::path entryInAnyCase(const fs::path& folder, const fs::path& name) {
    std::error_code error;
    const std::string wanted = name.string();
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
         entry.increment(error))
        if (asciiEqualFolded(entry->path().filename().string(), wanted)) return entry->path().filename();
    return {};
}

// The file's path with each part that does not exist as written replaced by the entry that has
// its name in another letter case; false when some part has neither.
bool findInAnyCase(const fs::path& objFolder, FoundFile& file) {
    fs::path written = file.written.root_path();
    fs::path onDisk = file.written.is_absolute() ? written : objFolder;
    for (const fs::path& part : file.written.relative_path()) {
        fs::path actual = part;
        std::error_code error;
        if (part != "." && part != ".." && !fs::exists(onDisk / part, error)) actual = entryInAnyCase(onDisk, part);
        if (actual.empty()) return false;
        written /= actual;
        onDisk /= actual;
    }
    if (platform::pathKind(onDisk.string()) != platform::PathKind::File) return false;
    file = {written, onDisk, true};
    return true;
}

// Looks for the named file relative to folder (itself relative to the OBJ file's folder, or
// absolute), then, when it is not there, for its bare file name in that folder: libraries made
// on another computer often name their files with that computer's full paths. With anyCase, a
// file not found as named is looked for in any letter case (libraries made on Windows name images
// so).
std::optional<FoundFile> locate(const fs::path& objFolder, const fs::path& folder, std::string_view name, bool anyCase = false) {
    const fs::path named(withForwardSlashes(name));
    for (const fs::path& candidate : {folder / named, folder / named.filename()}) {
        FoundFile file{candidate.lexically_normal(), {}};
        file.onDisk = file.written.is_absolute() ? file.written : objFolder / file.written;
        if (platform::pathKind(file.onDisk.string()) == platform::PathKind::File) return file;
        if (!named.has_parent_path()) break;
    }
    if (!anyCase) return std::nullopt;
    for (const fs::path& candidate : {folder / named, folder / named.filename()}) {
        FoundFile file{candidate.lexically_normal(), {}};
        if (findInAnyCase(objFolder, file)) return file;
        if (!named.has_parent_path()) break;
    }
    return std::nullopt;
}

// Why a file named by the OBJ file was not taken: what stands under its name, if anything.
std::string notFoundBecause(const fs::path& objFolder, std::string_view name) {
    const fs::path named(withForwardSlashes(name));
    switch (platform::pathKind((named.is_absolute() ? named : objFolder / named).string())) {
        case platform::PathKind::Folder: return "is a folder, not a file";
        case platform::PathKind::Device: return "is a pipe, a terminal or a device, not a file";
        default: return "was not found";
    }
}

// The warnings of one ReadMaterialLibraries call, held in the library: the first few as they are,
// the rest counted.
class Warnings {
public:
    Warnings(MaterialLibrary& library, const std::string& objPath)
        : library_(library), objPath_(objPath), objName_(platform::FileNamePart(objPath)) {}
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    // A warning about the OBJ file itself, or about a library file and a line of it.
    void operator()(const std::string& text) { (*this)(text, objPath_, 0); }
    void operator()(const std::string& text, const std::string& file, int32_t line) {
        if (shown_ < kWarningsShown) {
            ++shown_;
            library_.hold({text, file, line});
        } else {
            ++unshown_;
        }
    }

    void holdCount() {
        if (unshown_ > 0)
            library_.hold({std::to_string(unshown_) + " more warnings about the material libraries of " + objName_ +
                               " were not shown.",
                           objPath_});
        unshown_ = 0;
    }

    const std::string& objName() const { return objName_; }

private:
    MaterialLibrary& library_;
    const std::string& objPath_;
    std::string objName_;
    int shown_ = 0;
    int unshown_ = 0;
};

struct TextureOption {
    std::string_view name;
    int mostValues;  // the first value is required, the others only when they are numbers
};

// The options that may stand before the file name of a map statement.
constexpr std::array<TextureOption, 13> kTextureOptions{{
    {"-blendu", 1}, {"-blendv", 1}, {"-bm", 1}, {"-boost", 1}, {"-cc", 1}, {"-clamp", 1}, {"-imfchan", 1},
    {"-mm", 2}, {"-o", 3}, {"-s", 3}, {"-t", 3}, {"-texres", 1}, {"-type", 1},
}};

const TextureOption* textureOption(std::string_view word) {
    for (const TextureOption& option : kTextureOptions)
        if (asciiEqualFolded(word, option.name)) return &option;
    return nullptr;
}

// The file name of a map statement: what follows its options, which may contain blanks.
std::string_view mapFileName(std::string_view arguments) {
    arguments = trimBlanks(arguments);
    for (;;) {
        std::string_view rest = arguments;
        const TextureOption* option = textureOption(takeWord(rest));
        if (!option) break;
        takeWord(rest);  // the required value
        for (int more = 1; more < option->mostValues; ++more) {
            std::string_view afterValue = rest;
            if (!numberOf(takeWord(afterValue))) break;
            rest = afterValue;
        }
        arguments = rest;
    }
    if (arguments.size() >= 2 && arguments.front() == '"' && arguments.back() == '"')
        arguments = trimBlanks(arguments.substr(1, arguments.size() - 2));
    return arguments;
}

// The value of the option (such as "0.5" of "-bm 0.5") among a map statement's options, if it is
// there.
std::optional<std::string_view> optionValue(std::string_view arguments, std::string_view option) {
    const std::string_view name = mapFileName(arguments);
    if (name.empty()) return std::nullopt;
    std::string_view options = trimBlanks(arguments.substr(0, static_cast<std::size_t>(name.data() - arguments.data())));
    while (!options.empty())
        if (asciiEqualFolded(takeWord(options), option)) return takeWord(options);
    return std::nullopt;
}

// One library file read into the library.
class LibraryReading {
public:
    LibraryReading(MaterialLibrary& library, Warnings& warn, const fs::path& objFolder, const FoundFile& file,
                   ImagePathProblem problemOf)
        : library_(library),
          warn_(warn),
          problemOf_(problemOf),
          objFolder_(objFolder),
          folder_(file.written.parent_path()),
          onDisk_(file.onDisk.string()),
          shownName_(file.written.generic_string()) {}

    void read() {
        LineReader lines;
        try {
            lines.open(onDisk_);
            if (lines.holdsBinaryData()) {
                warn(shownName_ + " is not a material library (it holds binary or UTF-16 data); its materials keep the base texture.");
                return;
            }
            library_.countFileRead();
            std::string_view line;
            while (lines.next(line)) {
                ++line_;
                interpret(trimBlanks(line));
            }
        } catch (const ConversionError& error) {
            warn(std::string(error.description()) + "; the materials of " + shownName_ + " not yet read keep the base texture.");
        }
        finishMaterial();
    }

private:
    void interpret(std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        std::string_view arguments = line;
        const std::string_view keyword = takeWord(arguments);
        if (asciiEqualFolded(keyword, "newmtl")) {
            startMaterial(arguments);
        } else if (!current_) {
            return;  // statements outside a material, or of a material that is not kept
        } else if (asciiEqualFolded(keyword, "Kd")) {
            if (auto colour = readColour(arguments, "Kd")) current_->diffuse = *colour, diffuseGiven_ = true;
        } else if (asciiEqualFolded(keyword, "Ka")) {
            ambient_ = readColour(arguments, "Ka");
        } else if (asciiEqualFolded(keyword, "Ks")) {
            if (auto colour = readColour(arguments, "Ks")) current_->specular = *colour;
        } else if (asciiEqualFolded(keyword, "Ke")) {
            if (auto colour = readColour(arguments, "Ke")) current_->emission = *colour;
        } else if (asciiEqualFolded(keyword, "Ns")) {
            if (auto value = readNumber(takeWord(arguments), "Ns", 0, 1000)) current_->shininess = *value;
        } else if (asciiEqualFolded(keyword, "illum")) {
            if (auto value = readNumber(takeWord(arguments), "illum", 0, 10)) illum_ = static_cast<int>(*value);
        } else if (asciiEqualFolded(keyword, "d")) {
            std::string_view word = takeWord(arguments);
            if (asciiEqualFolded(word, "-halo")) word = takeWord(arguments);
            if (auto value = fraction(word, "d")) {
                current_->opacity = *value;
                opacityFrom_ = "d";
            }
        } else if (asciiEqualFolded(keyword, "Tr")) {
            if (auto value = fraction(takeWord(arguments), "Tr"); value && opacityFrom_ != "d") {
                current_->opacity = 1 - *value;
                opacityFrom_ = "Tr";
            }
        } else if (asciiEqualFolded(keyword, "map_Kd")) {
            MapImage image = readImage(arguments, "map_Kd", "; the material keeps its Kd colour.");
            current_->image = std::move(image.path);
            current_->imageKind = image.kind;
        } else if (asciiEqualFolded(keyword, "map_d")) {
            current_->opacityImage = readImage(arguments, "map_d", "; the material keeps its opacity.");
        } else if (asciiEqualFolded(keyword, "map_Bump") || asciiEqualFolded(keyword, "bump")) {
            current_->bumpImage = readImage(arguments, keyword, "; the material stays smooth.");
            if (auto size = optionValue(arguments, "-bm")) readBumpSize(*size, keyword);
        }
    }

    void startMaterial(std::string_view name) {
        finishMaterial();
        if (name.empty()) {
            warn("A newmtl line of " + shownName_ + " names no material; the statements after it are skipped.");
            return;
        }
        if (hasQuoteOrControl(name)) {
            warn("The material name " + inQuotes(name) + " in " + shownName_ +
                  " holds a double quote or a control character; the material keeps the base texture.");
            return;
        }
        current_.emplace();
        current_->name = name;
        opacityFrom_ = {};
        diffuseGiven_ = false;
        ambient_.reset();
        illum_ = -1;
    }

    // What the statements of a material mean together.
    void settleMaterial() {
        if (!diffuseGiven_ && ambient_) current_->diffuse = *ambient_;
        if (illum_ == 0 || illum_ == 1) current_->specular = {};  // no highlights
        if (current_->opacity == 0 && current_->opacityImage.empty()) {
            current_->opacity = 1;
            warn("The material " + inQuotes(current_->name) + " in " + shownName_ + " would be fully transparent (" +
                  (opacityFrom_ == "d" ? "d 0" : "Tr 1") + "), which some programs write for opaque; it is read as opaque.");
        }
    }

    void finishMaterial() {
        if (!current_) return;
        settleMaterial();
        std::string name = current_->name;
        if (!library_.add(std::move(*current_)))
            warn("The material " + inQuotes(name) + " is defined again in " + shownName_ + "; its first definition is kept.");
        current_.reset();
    }

    std::string ofMaterial() const { return " of the material " + inQuotes(current_->name) + " in " + shownName_; }

    // A value from 0 to 1: one outside is taken as the nearer end, with a warning; one that is
    // no number is not taken.
    std::optional<double> fraction(std::string_view word, std::string_view statement) {
        const std::optional<double> value = numberOf(word);
        if (!value || std::isnan(*value)) {
            warn(std::string(statement) + " " + inQuotes(word) + ofMaterial() + " is not a number that can be read; it is not used.");
            return std::nullopt;
        }
        const double clamped = std::clamp(*value, 0.0, 1.0);
        if (clamped != *value)
            warn(std::string(statement) + " " + inQuotes(word) + ofMaterial() + " lies outside 0 to 1; it is taken as " +
                  (clamped == 0 ? "0." : "1."));
        return clamped;
    }

    // "Kd r [g b]" and the like: a single value is a grey. The spectral and xyz forms are not read.
    std::optional<Colour> readColour(std::string_view values, std::string_view statement) {
        std::array<double, 3> parts{};
        int given = 0;
        for (; given < 3; ++given) {
            std::string_view word = takeWord(values);
            if (word.empty()) break;
            std::optional<double> part = fraction(word, statement);
            if (!part) return std::nullopt;
            parts[given] = *part;
        }
        if (given == 0) {
            warn(std::string(statement) + ofMaterial() + " gives no colour; it is not used.");
            return std::nullopt;
        }
        for (int k = given; k < 3; ++k) parts[k] = parts[0];
        return Colour{parts[0], parts[1], parts[2]};
    }

    // A number from lowest to highest: one outside is taken as the nearer end, with a warning.
    std::optional<double> readNumber(std::string_view word, std::string_view statement, double lowest, double highest) {
        const std::optional<double> value = numberOf(word);
        if (!value || std::isnan(*value)) {
            warn(std::string(statement) + " " + inQuotes(word) + ofMaterial() + " is not a number that can be read; it is not used.");
            return std::nullopt;
        }
        return std::clamp(*value, lowest, highest);
    }

    // The -bm option's value; one that is no finite number is not taken, and the bumps keep
    // their usual size.
    void readBumpSize(std::string_view word, std::string_view statement) {
        const std::optional<double> value = numberOf(word);
        if (!value || !std::isfinite(*value)) {
            warn(std::string(statement) + " -bm " + inQuotes(word) + ofMaterial() +
                 " is not a number that can be read; it is not used.");
            return;
        }
        current_->bumpSize = *value;
    }

    MapImage readImage(std::string_view arguments, std::string_view statement, const std::string& otherwise) {
        const std::string_view name = mapFileName(arguments);
        const std::string what = std::string("The ") + std::string(statement) + " image ";
        if (name.empty()) {
            warn(std::string(statement) + ofMaterial() + " names no file" + otherwise);
            return {};
        }
        const ImageKind kind = imageKindOf(name);
        const std::optional<FoundFile> image = kind == ImageKind::None ? std::nullopt : locate(objFolder_, folder_, name, true);
        library_.countImage(image.has_value());
        if (kind == ImageKind::None) {
            warn(what + inQuotes(name) + ofMaterial() +
                  " is not of a kind POV-Ray reads (png, jpeg, tga, tiff, ppm, gif, bmp, exr, hdr)" + otherwise);
            return {};
        }
        if (!image) {
            warn(what + inQuotes(name) + ofMaterial() + " was not found" + otherwise);
            return {};
        }
        std::string written = image->written.generic_string();
        if (const std::string problem = problemOf_(written); !problem.empty()) {
            warn(what + inQuotes(written) + ofMaterial() + " " + problem + otherwise);
            return {};
        }
        if (image->caseDiffers)
            warn(what + inQuotes(name) + ofMaterial() + " is used as " + inQuotes(written) +
                  ", the file of that name in another letter case.");
        return {std::move(written), kind};
    }

    // A warning about the library, at the line being read (0 before the first).
    void warn(const std::string& text) { warn_(text, onDisk_, line_); }

    MaterialLibrary& library_;
    Warnings& warn_;
    ImagePathProblem problemOf_;
    int32_t line_ = 0;
    const fs::path& objFolder_;
    fs::path folder_;  // of the library, relative to the OBJ file's folder, or absolute
    std::string onDisk_;
    std::string shownName_;
    std::optional<LibraryMaterial> current_;
    std::string_view opacityFrom_;  // "d" or "Tr": d wins over Tr, whichever comes first
    bool diffuseGiven_ = false;
    std::optional<Colour> ambient_;
    int illum_ = -1;
};

// When a library was read, one warning names the store's materials that no library defines.
void holdUndefinedMaterials(const NameList& names, MaterialLibrary& library, const std::string& objPath) {
    if (library.filesRead() == 0) return;
    std::string undefined;
    for (int m = 1; m <= names.count(); ++m)
        if (!library.find(names[static_cast<int16_t>(m)]))
            undefined += (undefined.empty() ? "" : ", ") + inQuotes(names[static_cast<int16_t>(m)]);
    if (!undefined.empty())
        library.hold({"No material library defines " + excerpt(undefined, kQuotedTextLimit) +
                          "; these materials keep the base texture.",
                      objPath});
}

}  // namespace

ImageKind imageKindOf(std::string_view fileName) {
    struct Extension {
        std::string_view text;
        ImageKind kind;
    };
    static constexpr Extension kExtensions[] = {
        {".png", ImageKind::Png},  {".jpeg", ImageKind::Jpeg}, {".jpg", ImageKind::Jpeg}, {".tga", ImageKind::Tga},
        {".tiff", ImageKind::Tiff}, {".tif", ImageKind::Tiff},  {".ppm", ImageKind::Ppm},  {".gif", ImageKind::Gif},
        {".bmp", ImageKind::Bmp},  {".exr", ImageKind::Exr},   {".hdr", ImageKind::Hdr},
    };
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return ImageKind::None;
    const std::string_view extension = fileName.substr(dot);
    for (const Extension& known : kExtensions)
        if (asciiEqualFolded(extension, known.text)) return known.kind;
    return ImageKind::None;
}

MaterialLibrary ReadMaterialLibraries(Job& job, const std::string& objPath, const std::vector<std::string>& mtllibTexts,
                                      ImagePathProblem problemOf) {
    job.run.CurrentProcedure = "in ReadMaterialLibraries";
    MaterialLibrary library;
    Warnings warn(library, objPath);
    const fs::path objFolder = fs::path(objPath).parent_path();
    std::set<fs::path> read;

    auto readLibrary = [&](const FoundFile& file) {
        if (!read.insert(file.onDisk).second) return;
        LibraryReading(library, warn, objFolder, file, problemOf).read();
    };
    for (const std::string& text : mtllibTexts) {
        if (std::optional<FoundFile> whole = locate(objFolder, {}, text)) {
            readLibrary(*whole);
            continue;
        }
        std::string_view names = text;
        for (std::string_view name = takeWord(names); !name.empty(); name = takeWord(names)) {
            if (std::optional<FoundFile> file = locate(objFolder, {}, name))
                readLibrary(*file);
            else
                warn("The material library " + inQuotes(name) + " named by " + warn.objName() + " " +
                     notFoundBecause(objFolder, name) + "; its materials keep the base texture.");
        }
    }
    warn.holdCount();
    holdUndefinedMaterials(job.store.Materials, library, objPath);
    return library;
}

void ReadMaterialLibraries(Job& job, ImagePathProblem problemOf) {
    job.store.Library = ReadMaterialLibraries(job, job.run.SourceFile, job.store.MaterialLibraries, problemOf);
    job.run.LibraryWarningsHeld = true;
}

}  // namespace marlquin
