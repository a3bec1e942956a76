#pragma once
// The program's version information, as the about boxes show it.
#include <cstdint>
#include <string>
#include <string_view>

#include "run/user_interface.h"
#include "numbers/to_text.h"

namespace marlquin::about {

struct VersionInfo {
    std::string_view title = kProgramTitle;
    int32_t major = MARLQUIN_VERSION_MAJOR;
    int32_t minor = MARLQUIN_VERSION_MINOR;
    int32_t revision = MARLQUIN_VERSION_PATCH;
    std::string_view companyName = "the Marlquin developers";
    std::string_view legalCopyright = "Copyright \u00A9 2026 The Marlquin authors";
    std::string_view legalTrademarks = "";
    std::string_view fileDescription = "Converts OBJ meshes to POV-Ray, keeping every texture coordinate";
    std::string_view comments =
        "Marlquin is released under the MIT licence and comes with no warranty. It never changes a source file and replaces an output file only "
        "once the new one is complete, but keep a copy of every mesh you care about.";
};

inline constexpr VersionInfo kVersion{};

// "Version 0.1.0": the numbers in their bare form.
inline std::string versionText(const VersionInfo& version = kVersion) {
    return "Version " + bareNumber(version.major) + "." + bareNumber(version.minor) + "." + bareNumber(version.revision);
}

// " (64-bit)" or " (32-bit)": the width of this build.
inline std::string buildWidthText() { return " (" + std::to_string(sizeof(void*) * 8) + "-bit)"; }

}  // namespace marlquin::about
