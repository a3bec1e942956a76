/*
 * Copies each image once into the include's folder under a plain name and answers with that name.
 * The first request for an image reads it, picks a name and writes the copy; later requests get
 * the remembered answer. Names handed out are remembered too, so that no two images share one.
 */
#include "pov/image_copies.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "pov/conventions.h"
#include "pov/output.h"

namespace marlquin {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestStem = 100;

bool isPlainNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// ASCII letters, digits, "-" and "_" kept, every run of other characters one "_".
std::string plain(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (isPlainNameCharacter(c))
            result += c;
        else if (result.empty() || result.back() != '_')
            result += '_';
    }
    return result;
}

}  // namespace

ImageCopies::ImageCopies(Job& job, const std::string& folder, const std::string& model, bool askBeforeReplacing)
    : job_(job), folder_(folder), model_(model), ask_(askBeforeReplacing) {}

// The model's identifier, the image's own name made plain, and its extension; a number before the
// extension where two images would take one name.
std::string ImageCopies::plainNameFor(const std::string& image) {
    const fs::path path(image);
    // Cutting the stem leaves the extension whole.
    std::string stem = plain(path.stem().string()).substr(0, kLongestStem);
    std::string extension = plain(path.extension().string().substr(path.has_extension() ? 1 : 0));
    if (!extension.empty()) extension.insert(0, 1, '.');
    std::string name = model_ + "_" + stem + extension;
    // With model "car", "a/skin 1.png" and "b/skin-2.png" give car_skin_1.png and car_skin-2.png;
    // a further "c/skin 1.png" gives car_skin_1_2.png.
    for (int n = 2; !names_.insert(name).second; ++n) name = model_ + "_" + stem + "_" + std::to_string(n) + extension;
    return name;
}

std::string ImageCopies::of(const std::string& image) {
    if (auto made = made_.find(image); made != made_.end()) return made->second;
    std::ifstream in(image, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        job_.ui.warning("The image \"" + image + "\" could not be read to be copied; the include names it where it is.",
                        {job_.run.SourceFile});
        // The empty answer is remembered as well, so that one image warns once.
        return made_[image] = std::string();
    }
    const std::string name = plainNameFor(image);
    const std::string copy = (fs::path(folder_) / name).string();
    made_[image] = name;
    // Returning here keeps the image from being opened for writing over itself.
    if (platform::namesFile(copy, image)) return name;  // the image is its own copy already
    if (ask_) CheckOverwrite(job_, copy);
    // After a cancel the name is still returned, but no copy is written.
    if (job_.run.Cancelled) return name;
    OutputFile out(job_, copy, job_.run.CurrentProcedure);
    out.putBlock(bytes);
    out.close();
    return name;
}

}  // namespace marlquin
