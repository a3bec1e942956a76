#include "app/core/preview.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/temporary_folder.h"

namespace marlquin {

namespace {

using Names = std::vector<std::pair<std::string, std::string>>;

// Passes everything on to the user's port, with the paths of files the user never sees (they are
// gone when the message is read) replaced by what they are.
class RenamingUserInterface final : public UserInterface {
public:
    RenamingUserInterface(UserInterface& user, Names names) : user_(user), names_(std::move(names)) {}

    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        return user_.message(renamed(text), buttons, icon, title);
    }
    void beep() override { user_.beep(); }
    void setCaption(std::string_view caption) override { user_.setCaption(caption); }
    void clearDrawing() override { user_.clearDrawing(); }
    void progressFile(int32_t lngDone, int32_t lngOf) override { user_.progressFile(lngDone, lngOf); }
    void serveEvents() override { user_.serveEvents(); }
    void serveEventsWhileWorking() override { user_.serveEventsWhileWorking(); }
    void warning(std::string_view text, Place place) override {
        const std::string file = renamed(place.file);
        user_.warning(renamed(text), {file, place.line});
    }
    void readingSummary(std::string_view summary, std::string_view file) override {
        user_.readingSummary(renamed(summary), renamed(file));
    }
    void reportError(std::string_view report) override { user_.reportError(renamed(report)); }
    void busyChanged(BusyStep step) override { user_.busyChanged(step); }

private:
    std::string renamed(std::string_view text) const {
        std::string shown(text);
        for (const auto& [path, name] : names_)
            for (std::size_t at = shown.find(path); at != std::string::npos; at = shown.find(path, at + name.size()))
                shown.replace(at, path.size(), name);
        return shown;
    }

    UserInterface& user_;
    Names names_;
};

// The scene's name in a scratch folder: the source's. A mesh read from no file, or from one whose
// name begins with a dot, is still previewed; a source to be converted is refused by the driver.
std::string sceneNameFor(const PreviewRequest& request) {
    std::string name = request.source.empty() ? std::string() : platform::FileNamePart(request.source, true);
    return name.empty() && !request.readSource ? "preview" : name;
}

}  // namespace

PreviewResult renderPreview(Job& job, const PreviewRequest& request) {
    PreviewResult result;
    std::optional<platform::TemporaryFolder> scratch;
    if (request.beside) {
        result.written = {request.source, outputBaseOf(request.source)};
    } else {
        scratch.emplace("marlquin-preview");
        if (scratch->path().empty()) {
            result.outcome = PreviewOutcome::NoScratchFolder;
            result.scratchError = scratch->error();
            return result;
        }
        const std::string base = scratch->path() + "/" + sceneNameFor(request);
        // An export reads nothing: its entry names a source of the scratch folder's.
        result.written = {request.readSource ? request.source : base + ".obj", base};
    }
    const std::string scene = result.written.OutputBase + ".pov";
    Names names;
    if (scratch && !request.sourceLabel.empty())
        names = {{scene, "the scene converted from " + request.sourceLabel},
                 {result.written.OutputBase + ".inc", "the mesh include converted from " + request.sourceLabel}};
    RenamingUserInterface user(job.ui, names);
    Job writing{job.store, job.run, user, job.files};
    job.run.CurrentAction = request.readSource ? kConvertAction : kExportAction;
    if (!request.readSource) job.run.SourceFile = request.source;  // its materials are beside it
    result.writing = Execute_Procedure(writing, std::span(&result.written, 1));
    if (result.writing != RunOutcome::Done) {
        result.outcome = PreviewOutcome::NotWritten;
        return result;
    }

    RenderRequest render = request.render;
    render.scene = scene;
    if (!names.empty()) render.sceneLabel = names.front().second;
    // POV-Ray runs in the scene's folder, so folders given relative to ours are made absolute.
    for (std::string& folder : render.libraryPaths) folder = std::filesystem::absolute(folder).string();
    if (!request.source.empty())
        render.libraryPaths.push_back(std::filesystem::absolute(platform::FolderPart(request.source)).string());
    result.render = renderScene(render);
    result.outcome = result.render.outcome == RenderOutcome::Rendered ? PreviewOutcome::Rendered : PreviewOutcome::NotRendered;
    return result;
}

}  // namespace marlquin
