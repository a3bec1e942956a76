#pragma once
// What every POV-Ray writer shares: output names, texture identifiers, the overwrite question and
// the pace of progress reports.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlquin {

struct Job;
class MeshStore;

inline constexpr std::string_view kBaseTexture = "Marlquin_Texture";

// A group or material name in a comment line, cut after its first kCommentNameLimit bytes and
// marked "..." when longer: a huge name repeated at every block would swell the file to many
// times its source. Identifiers keep the whole name.
inline constexpr std::size_t kCommentNameLimit = 1000;
struct CommentName {
    std::string_view kept;
    std::string_view cutMark;
};
inline CommentName commentName(std::string_view name) {
    if (name.size() <= kCommentNameLimit) return {name, {}};
    return {name.substr(0, kCommentNameLimit), "..."};
}

// "Marlquin" and the ASCII letters and digits of the text trimmed of blanks; an empty text when
// nothing but blanks is left.
std::string StripToAlphaNumerals(Job& job, std::string_view text);


// The identifier of a material's texture in the dialects other than POV-Ray 3.7 (whose own are in
// pov/identifiers.h); material 0 has the base texture.
std::string TextureIdentifier(Job& job, int16_t materialIndex);
// Those of materials 0 to MaterialCount, for texts made off the writing thread: the run state is
// left alone.
std::vector<std::string> TextureIdentifiers(const MeshStore& store);

// True when the path names something that is not a folder; false whenever it cannot be examined.
bool FileExists(const std::string& path);

// Asks before a file that exists is overwritten, unless the user said OK earlier in the run. OK
// sets OverwriteAnswer; Cancel sets Cancelled, and the caller then writes nothing.
void CheckOverwrite(Job& job, const std::string& path);

inline std::string MeshIncludePath(const std::string& outputBase) { return outputBase + ".inc"; }
inline std::string ScenePath(const std::string& outputBase) { return outputBase + ".pov"; }
inline std::string ObeseScenePath(const std::string& base) { return base + "Obese.pov"; }

// AppTitle while a mesh include is written: "Writing figure.inc - Marlquin".
void ShowWritingTitle(Job& job, const std::string& includePath);

// Counts the items a writer has done and calls ProgressFile whenever the count is a whole multiple
// of the step, Priority / 10. Priority changes only while the user interface is served, so the
// step is taken again after each call and not per item.
class ProgressPacer {
public:
    ProgressPacer(Job& job, int32_t total);
    void itemDone() {
        if (++done_ == next_) reportNow();
    }
    // The same calls as that many itemDone().
    void itemsDone(int32_t count) {
        const int64_t end = int64_t{done_} + count;
        while (next_ <= end) {
            done_ = static_cast<int32_t>(next_);
            reportNow();
        }
        done_ = static_cast<int32_t>(end);
    }
    void reportNow();  // whatever the count
    Job& job() const { return job_; }

private:
    Job& job_;
    int32_t total_;
    int32_t done_ = 0;
    int64_t next_ = 0;
};

}  // namespace marlquin
