#pragma once
// A preview: the model written as a POV-Ray scene into a scratch folder (or beside the model) and
// rendered by POV-Ray. The command line's render and the window's Render Preview both make theirs
// here.
#include <string>

#include "core/driver.h"
#include "core/render.h"

namespace marlquin {

// The scene is written into a scratch folder of this prefix.
inline constexpr std::string_view kPreviewFolderPrefix = "marlquin-preview";

struct PreviewRequest {
    // The model's file: read, unless readSource is false and the store holds its mesh already.
    // Its name names the scene; its folder is one where POV-Ray looks for images.
    std::string source;
    bool readSource = true;
    bool beside = false;  // the scene and mesh include are kept beside the source, not in a scratch folder
    // How messages name the source. With a label they call the scratch folder's files "the scene
    // converted from LABEL" and "the mesh include converted from LABEL", not by their paths, also
    // where POV-Ray quotes a line of them.
    std::string sourceLabel;
    // What to render; its scene is the one written here. With no output, the picture comes back
    // in the result.
    RenderRequest render;
};

enum class PreviewOutcome { Rendered, NoScratchFolder, NotWritten, NotRendered };

struct PreviewResult {
    PreviewOutcome outcome = PreviewOutcome::NotWritten;
    int scratchError = 0;                   // errno, when no scratch folder could be made
    RunOutcome writing = RunOutcome::Done;  // the run that wrote the scene (the job's UI told of a failure)
    Entry written;                          // the source and the base of the files written for it
    RenderResult render;                    // once the scene is written
};

// Writes the scene with the job's settings (a Convert of the source, or an Export of the store),
// then renders it. The scratch folder is gone when it returns, whatever happened. A stop asked for
// through the render request's token cancels the writing or ends POV-Ray at once.
PreviewResult renderPreview(Job& job, const PreviewRequest& request);

// Removes the scratch folders that previews of processes killed outright left behind; for the
// start of a program.
void removePreviewFoldersLeftBehind();

}  // namespace marlquin
