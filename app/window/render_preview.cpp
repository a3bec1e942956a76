#include "app/window/render_preview.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "app/core/driver.h"
#include "app/core/render.h"
#include "platform/paths.h"
#include "platform/temporary_folder.h"

namespace marlquin::window {

namespace {

// The export runs without a window: it asks nothing (its scratch folder is new) and keeps the
// error report for the message box.
class QuietUI final : public SilentUserInterface {
public:
    std::string report;
    void reportError(std::string_view text) override { report = text; }
};

std::string previewName(const std::string& sourceFile) {
    std::string name = sourceFile.empty() ? std::string() : platform::FileNamePart(sourceFile, true);
    return name.empty() ? "preview" : name;
}

}  // namespace

PreviewResult makePreview(MeshStore& store, const PreviewRequest& request) {
    PreviewResult result;
    platform::TemporaryFolder scratch("marlquin-preview");
    if (scratch.path().empty()) {
        result.problem = "No scratch folder could be made for the preview.";
        return result;
    }
    RunState run;
    run.MeshType = 4;
    run.SmoothingCrease = 60;  // as the command line's render does
    run.RemoveDegenerates = request.removeDegenerates;
    run.SourceFile = request.sourceFile;
    run.CurrentAction = kExportAction;
    QuietUI quiet;
    Job job{store, run, quiet};
    const std::string base = scratch.path() + "/" + previewName(request.sourceFile);
    const Entry entry{base + ".obj", base};
    if (Execute_Procedure(job, std::span(&entry, 1)) != RunOutcome::Done) {
        result.problem = "The preview could not be written. " + quiet.report;
        return result;
    }
    RenderRequest render;
    render.scene = base + ".pov";
    render.output = base + ".png";
    render.width = request.width;
    render.height = request.height;
    render.timeLimit = request.timeLimit;
    render.program = request.program;
    if (!request.sourceFile.empty())
        render.libraryPaths.push_back(std::filesystem::absolute(platform::FolderPart(request.sourceFile)).string());
    const RenderResult rendered = renderScene(render);
    if (rendered.outcome != RenderOutcome::Rendered) {
        result.problem = rendered.message;
        return result;
    }
    if (!result.picture.load(QString::fromStdString(render.output))) {
        result.problem = "POV-Ray's picture " + render.output + " could not be read.";
        return result;
    }
    result.rendered = true;
    return result;
}

PreviewMaker::PreviewMaker(QObject* context, MeshStore& store, PreviewRequest request,
                           std::function<void(const PreviewResult&)> done)
    : thread_([context, &store, request = std::move(request), done = std::move(done)] {
          PreviewResult result = makePreview(store, request);
          QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
      }) {}

PreviewMaker::~PreviewMaker() { thread_.join(); }

frmRenderPreview::frmRenderPreview(const QImage& picture, const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRenderPreview"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* view = new QLabel(this);
    view->setObjectName(QStringLiteral("picPreview"));
    view->setPixmap(QPixmap::fromImage(picture));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setFixedSize(picture.size());
}

}  // namespace marlquin::window
