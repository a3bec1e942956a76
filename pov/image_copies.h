#pragma once
// Copies of the images a model maps, beside its POV-Ray 3.7 include under plain ASCII names
// (NAME_skin.png), so that the output folder renders anywhere, also where the images' own folders
// cannot be named from it. They take their places with the include (the job's file unit).
#include <map>
#include <set>
#include <string>

#include "mesh/job.h"

namespace marlquin {

class ImageCopies {
public:
    // folder: the include's; model: its identifier, which the copies' names begin with. Asks before
    // a copy replaces a file, unless the caller asks when it puts the files in place.
    ImageCopies(Job& job, const std::string& folder, const std::string& model, bool askBeforeReplacing = true);

    // The name of the copy of the image (an absolute path), relative to the folder; each image is
    // copied once. Empty, with a warning, when the image cannot be read.
    std::string of(const std::string& image);

private:
    std::string plainNameFor(const std::string& image);

    Job& job_;
    std::string folder_, model_;
    bool ask_;
    std::map<std::string, std::string> made_;  // by image
    std::set<std::string> names_;
};

}  // namespace marlquin
