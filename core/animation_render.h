#pragma once
// Rendering an animation once its files are written: which frames a farm renders (those out of
// date), the questions before a picture or the video the animation did not write is replaced, the
// farm's run, and when the video is made again. The command line and the window word the result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/animation.h"
#include "core/farm.h"
#include "core/video.h"

namespace marlquin {

struct AnimationRenderRequest {
    bool force = false;  // every frame rendered again, and the video made again
    // Made (or made again) on this machine once the farm has rendered the frames: not after a farm
    // that hands them on.
    std::optional<VideoRequest> video;
    // Told the frames the farm is given once the questions are answered, before it starts; may be
    // empty.
    std::function<void(const std::vector<int32_t>& frames)> onFramesChosen;
};

struct AnimationRendered {
    bool refused = false;         // the user refused to have a file replaced, when asked
    std::vector<int32_t> frames;  // given to the farm: those out of date, or all with force
    FarmResult farm;
    std::optional<VideoResult> video;  // when the video was made again
    std::error_code recordError;       // the video was made, but the record could not note it
};

// The pictures of the animation's frames, in order.
std::vector<std::string> picturesOf(const Animation& animation);

// Renders the animation's frames that are out of date (all with force) through the farm, first
// asking (job.ui) before a picture the animation did not write is replaced; the job is busy while
// the farm runs. Then, once the farm has rendered them, makes the video again when a frame was
// rendered, force asks, a picture is newer than the video, or the video is not the animation's
// own (which is asked about before the farm starts), and notes it in the animation's record.
AnimationRendered renderAnimation(Job& job, const Animation& animation, RenderFarm& farm, const AnimationRenderRequest& request);

}  // namespace marlquin
