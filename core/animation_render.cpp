/*
 * Renders the pictures of an animation that need it and, on request, assembles them into a video.
 * The questions about replacing files come first, then the farm renders, then the video is made
 * and noted in the animation's record. A refusal, or a farm outcome other than Rendered, ends the
 * run before the video.
 */
#include "core/animation_render.h"

#include "mesh/job.h"
#include "pov/conventions.h"

namespace marlquin {

namespace {

// Asks before a file the animation did not write is replaced; a yes to a question earlier in the
// run covers it. False when refused.
bool mayReplace(Job& job, const std::string& path) {
    if (job.run.OverwriteAnswer) return true;
    // A Cancelled left set from before would read as a refusal of this file.
    job.run.Cancelled = false;
    CheckOverwrite(job, path);
    return !job.run.Cancelled;
}

bool videoOutOfDate(const Animation& animation, const std::vector<int32_t>& frames, bool force, bool owned,
                    const std::string& video) {
    // File times decide only when no frame is to be rendered, nothing is forced and the video is
    // owned.
    return !frames.empty() || force || !owned || isOutOfDate(video, picturesOf(animation));
}

}  // namespace

std::vector<std::string> picturesOf(const Animation& animation) {
    std::vector<std::string> pictures;
    // Held gaps count too: frames 1, 2 and 4 at step 1 give four pictures.
    for (int32_t number : animation.numbers()) pictures.push_back(animation.picturePath(number));
    return pictures;
}

AnimationRendered renderAnimation(Job& job, const Animation& animation, RenderFarm& farm, const AnimationRenderRequest& request) {
    AnimationRendered rendered;
    rendered.frames = framesToRender(animation, request.force);
    for (const std::string& picture : foreignPictures(animation, rendered.frames))
        if (!mayReplace(job, picture)) {
            rendered.refused = true;
            return rendered;
        }
    const bool videoOwned = request.video && AnimationRecord(animation).owns(request.video->output);
    // Settled before rendering, so that a refusal costs no render time.
    const bool remakeVideo = request.video && videoOutOfDate(animation, rendered.frames, request.force, videoOwned, request.video->output);
    if (remakeVideo && !videoOwned && !mayReplace(job, request.video->output)) {
        rendered.refused = true;
        return rendered;
    }

    if (request.onFramesChosen) request.onFramesChosen(rendered.frames);
    job.ui.busyChanged(BusyStep::Busy);  // the progress shows from now on, and goes at the end
    rendered.farm = farm.render(job, animation, rendered.frames);
    job.ui.busyChanged(BusyStep::IdleControls);
    if (rendered.farm.outcome != FarmOutcome::Rendered || !remakeVideo) return rendered;
    rendered.video = assembleVideo(animation, *request.video);
    if (rendered.video->outcome != VideoOutcome::Made) return rendered;
    // Read after the render, so that saving keeps what the record on disk holds by then.
    AnimationRecord record(animation);
    record.noteWritten(request.video->output);
    rendered.recordError = record.save();
    return rendered;
}

}  // namespace marlquin
