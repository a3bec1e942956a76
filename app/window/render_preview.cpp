#include "app/window/render_preview.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <utility>

#include "core/preview.h"
#include "platform/paths.h"

namespace marlquin::window {

namespace {

// The export runs without a window: it asks nothing (its scratch folder is new) and keeps the
// error report for the message box.
class QuietUI final : public SilentUserInterface {
public:
    std::string report;
    void reportError(std::string_view text) override { report = text; }
};

}  // namespace

PreviewResult makePreview(MeshStore& store, const PreviewRequest& request, std::stop_token stop) {
    PreviewResult result;
    RunState run;
    run.MeshType = 4;
    run.SmoothingCrease = 60;  // as the command line's render does
    run.RemoveDegenerates = request.removeDegenerates;
    run.Up = request.up;
    run.Camera = request.camera;
    QuietUI quiet;
    Job job{store, run, quiet};
    marlquin::PreviewRequest preview;
    preview.source = request.sourceFile;
    preview.sourceLabel = platform::fileNamePartOfText(request.sourceFile);
    preview.readSource = false;
    preview.render.width = request.width;
    preview.render.height = request.height;
    preview.render.timeLimit = request.timeLimit;
    preview.render.program = request.program;
    preview.render.stop = std::move(stop);
    const marlquin::PreviewResult made = renderPreview(job, preview);
    switch (made.outcome) {
        case PreviewOutcome::NoScratchFolder: result.problem = "No scratch folder could be made for the preview."; break;
        case PreviewOutcome::NotWritten: result.problem = "The preview could not be written. " + quiet.report; break;
        case PreviewOutcome::NotRendered: result.problem = made.render.message; break;
        case PreviewOutcome::Rendered:
            result.rendered = result.picture.loadFromData(reinterpret_cast<const uchar*>(made.render.picture.data()),
                                                          static_cast<int>(made.render.picture.size()));
            if (!result.rendered) result.problem = "POV-Ray's picture could not be read.";
            break;
    }
    return result;
}

PreviewMaker::PreviewMaker(QObject* context, MeshStore& store, PreviewRequest request,
                           std::function<void(const PreviewResult&)> done)
    : thread_([context, &store, request = std::move(request), done = std::move(done)](std::stop_token stop) {
          PreviewResult result = makePreview(store, request, stop);
          if (!stop.stop_requested())
              QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
      }) {}

PreviewMaker::~PreviewMaker() {
    thread_.request_stop();
    thread_.join();
}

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
