#include "core/preview.h"

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_folder.h"
#include "pov/pov_strings.h"

namespace marlquin {

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::pair<std::string, std::string>>;

std::string renamed(std::string_view text, const Names& names) {
    std::string shown(text);
    for (const auto& [path, name] : names)
        for (std::size_t at = shown.find(path); at != std::string::npos; at = shown.find(path, at + name.size()))
            shown.replace(at, path.size(), name);
    return shown;
}

// Passes everything on to the user's port, with the paths of files the user never sees (they are
// gone when the message is read) replaced by what they are. A stop asked for while the scene is
// written cancels the run, on the run's own thread.
class PreviewUserInterface final : public UserInterface {
public:
    PreviewUserInterface(UserInterface& user, RunState& run, const Names& names, std::stop_token stop)
        : user_(user), run_(run), names_(names), stop_(std::move(stop)) {}

    Answer message(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        return user_.message(renamed(text, names_), buttons, icon, title);
    }
    void beep() override { user_.beep(); }
    void setCaption(std::string_view caption) override { user_.setCaption(caption); }
    void clearDrawing() override { user_.clearDrawing(); }
    void progressFile(int32_t lngDone, int32_t lngOf) override {
        user_.progressFile(lngDone, lngOf);
        takeStop();
    }
    void serveEvents() override {
        user_.serveEvents();
        takeStop();
    }
    void serveEventsWhileWorking() override {
        user_.serveEventsWhileWorking();
        takeStop();
    }
    void warning(std::string_view text, Place place) override {
        const std::string file = renamed(place.file, names_);
        user_.warning(renamed(text, names_), {file, place.line});
    }
    void readingSummary(std::string_view summary, std::string_view file) override {
        user_.readingSummary(renamed(summary, names_), renamed(file, names_));
    }
    void reportError(const ErrorReport& report) override {
        const std::string text = renamed(report.text, names_), description = renamed(report.description, names_);
        user_.reportError({text, description, report.foreseen});
    }
    void busyChanged(BusyStep step) override { user_.busyChanged(step); }

private:
    void takeStop() {
        if (stop_.stop_requested()) run_.Cancelled = true;
    }

    UserInterface& user_;
    RunState& run_;
    const Names& names_;
    std::stop_token stop_;
};

// Links with plain names in the scratch folder, for the files and folders that POV-Ray cannot be
// given where they are: a letter outside ASCII, a double quote or a backslash on their way.
class PlainLinks {
public:
    explicit PlainLinks(std::string folder) : folder_(std::move(folder)) {}

    // The link's name, relative to the scratch folder (POV-Ray's working folder); empty when none
    // could be made. A link to an image that is not there leads nowhere, as the image would.
    std::string to(const std::string& target, std::string_view kind) {
        if (auto made = made_.find(target); made != made_.end()) return made->second;
        std::string name = std::string(kind) + "-" + std::to_string(made_.size() + 1) + plainExtensionOf(target);
        if (platform::makeSymbolicLink(target, folder_ + "/" + name)) name.clear();  // it could not be made
        return made_[target] = name;
    }

private:
    static std::string plainExtensionOf(const std::string& target) {
        const std::string extension = fs::path(target).extension().string();
        return isPlainPovString(extension) && extension.find(' ') == std::string::npos ? extension : std::string();
    }

    std::string folder_;
    std::map<std::string, std::string> made_;
};

bool passableToPovRay(std::string_view value) { return povImagePathProblem(value).empty(); }

// The scene's name in a scratch folder: the source's, or "preview" where POV-Ray could not be
// given that (or for a mesh read from no file). A source to convert whose name leaves no output
// name is left to the driver, which refuses it.
std::string sceneNameFor(const PreviewRequest& request) {
    std::string name = request.source.empty() ? std::string() : platform::fileNamePartOfText(request.source, true);
    if (name.empty()) return request.readSource ? name : "preview";
    return isPlainPovString(name) ? name : "preview";
}

// POV-Ray quotes the line of a failure as "File 'NAME.pov' line 101"; in a scratch folder the user
// never sees, it is named as the file that the scene was made from.
void nameGeneratedFiles(std::string& message, const std::string& base, const std::string& label) {
    const std::string name = platform::fileNamePartOfText(base);
    message = renamed(message, {{"File '" + name + ".pov' line", "the scene converted from " + label + ", line"},
                                {"File '" + name + ".inc' line", "the mesh include converted from " + label + ", line"}});
}

}  // namespace

PreviewResult renderPreview(Job& job, const PreviewRequest& request) {
    PreviewResult result;
    std::optional<platform::TemporaryFolder> scratch;
    if (request.beside) {
        result.written = {request.source, outputBaseOf(request.source)};
    } else {
        scratch.emplace(std::string(kPreviewFolderPrefix));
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
    std::optional<PlainLinks> links;
    if (scratch) links.emplace(scratch->path());

    PreviewUserInterface user(job.ui, job.run, names, request.render.stop);
    Job writing{job.store, job.run, user, job.files};
    if (links) writing.imageStandIn = [&links](const std::string& image) { return links->to(image, "image"); };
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
    // POV-Ray runs in the scene's folder: the folders given relative to ours are made absolute, and
    // those it could not be given so are reached through links. The source's own folder is the
    // scene's when the scene is beside it.
    if (scratch && !request.source.empty()) render.libraryPaths.push_back(platform::FolderPart(request.source));
    for (std::string& folder : render.libraryPaths) {
        folder = fs::absolute(folder).string();
        if (links && !passableToPovRay(folder))
            if (std::string link = links->to(folder, "library"); !link.empty()) folder = link;
    }
    result.render = renderScene(render);
    if (scratch && !request.sourceLabel.empty())
        nameGeneratedFiles(result.render.message, result.written.OutputBase, request.sourceLabel);
    result.outcome = result.render.outcome == RenderOutcome::Rendered ? PreviewOutcome::Rendered : PreviewOutcome::NotRendered;
    return result;
}

void removePreviewFoldersLeftBehind() {
    platform::TemporaryFolder::removeLeftBehind(std::string(kPreviewFolderPrefix));
    platform::TemporaryFolder::removeLeftBehind(std::string(kRenderFolderPrefix));
}

}  // namespace marlquin
