/*
 * Turns a preview order into a core render job, runs it on a worker thread and supplies the
 * dialogs for its progress and its picture. PreviewMaker's thread calls makePreview, which sets up
 * a RunState of its own, passes it to renderPreview and turns each outcome into a picture or a
 * message. The result travels back as a queued call, so done runs on the context object's thread.
 * The worker holds the store by reference, so the store must outlive the PreviewMaker and stay
 * unchanged while a preview runs.
 */
#include "app/window/render_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/preview.h"
#include "platform/paths.h"
#include "pov/dialects.h"

namespace marlquin::window {

namespace {

// The export runs without a window: it asks nothing (its scratch folder is new) and keeps the
// error report for the message box.
class QuietUI final : public SilentUserInterface {
public:
    std::string report;
    // A later error replaces an earlier one, so the message box gets the last one reported.
    void reportError(const ErrorReport& error) override { report = error.text; }
};

}  // namespace

PreviewPicture makePreview(MeshStore& store, const PreviewOrder& request, std::stop_token stop) {
    PreviewPicture result;
    RunState run;
    run.conversion() = request.conversion;
    run.MeshType = kPovRay37;
    run.CopyTextures = false;  // its scratch folder goes when it is rendered
    run.Camera = request.camera;
    QuietUI quiet;
    Job job{store, run, quiet};
    PreviewRequest preview;
    preview.source = request.sourceFile;
    preview.sourceLabel = platform::fileNamePartOfText(request.sourceFile);
    preview.readSource = false;
    preview.render.width = request.width;
    preview.render.height = request.height;
    preview.render.timeLimit = request.timeLimit;
    preview.render.program = request.program;
    preview.render.stop = std::move(stop);
    // Called on the thread that runs makePreview, so a receiver must pass the news to the window's
    // thread before touching widgets.
    preview.render.onProgress = request.onProgress;
    const PreviewResult made = renderPreview(job, preview);
    switch (made.outcome) {
        case PreviewOutcome::NoScratchFolder: result.problem = "No scratch folder could be made for the preview."; break;
        case PreviewOutcome::NotWritten: result.problem = "The preview could not be written. " + quiet.report; break;
        case PreviewOutcome::NotRendered: result.problem = made.render.message; break;
        case PreviewOutcome::Rendered:
            // A finished render counts as rendered only once Qt has decoded its bytes; no format
            // is given, so Qt finds it from the data.
            result.rendered = result.picture.loadFromData(reinterpret_cast<const uchar*>(made.render.picture.data()),
                                                          static_cast<int>(made.render.picture.size()));
            if (!result.rendered) result.problem = "POV-Ray's picture could not be read.";
            break;
    }
    return result;
}

PreviewMaker::PreviewMaker(QObject* context, MeshStore& store, PreviewOrder request,
                           std::function<void(const PreviewPicture&)> done)
    : thread_([context, &store, request = std::move(request), done = std::move(done)](std::stop_token stop) {
          PreviewPicture result = makePreview(store, request, stop);
          // makePreview got a copy of the token, so this one still tells of a stop after it
          // returns. A stopped preview delivers nothing.
          if (!stop.stop_requested())
              QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
      }) {}

PreviewMaker::~PreviewMaker() {
    // The stop must come before the join, which would otherwise block until the render ended by
    // itself. After the join the thread no longer uses context or the store.
    thread_.request_stop();
    thread_.join();
}

QString progressText(const RenderProgress& progress) {
    if (progress.stage == RenderProgress::Stage::Parsing)
        return QStringLiteral("Parsing: %1K tokens").arg(progress.done);
    return QStringLiteral("Rendering: %1 of %2 pixels").arg(progress.done).arg(progress.total);
}

int progressPercent(const RenderProgress& progress) {
    if (progress.stage == RenderProgress::Stage::Parsing || progress.total <= 0) return 0;
    // Multiplies before dividing, as the integer division rounds down: 76800 of 307200 gives 25,
    // and 307199 still gives 99. The clamp holds the result within the bar's range.
    return static_cast<int>(std::clamp(progress.done * 100 / progress.total, 0LL, 100LL));
}

frmPreviewProgress::frmPreviewProgress(const QString& title, QWidget* parent)
    : QDialog(parent),
      lblProgress(new QLabel(QStringLiteral("Starting POV-Ray"), this)),
      barProgress(new QProgressBar(this)),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmPreviewProgress"));
    setWindowTitle(title);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    // Room for about forty characters, so that growing pixel counts need not widen the window.
    lblProgress->setMinimumWidth(lblProgress->fontMetrics().averageCharWidth() * 40);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setRange(0, 100);
    barProgress->setValue(0);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);  // so does Esc
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgress);
    layout->addWidget(barProgress);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cmdCancel);
    layout->addLayout(row);
}

// Call it on the window's thread, as it changes widgets.
void frmPreviewProgress::showProgress(const RenderProgress& progress) {
    lblProgress->setText(progressText(progress));
    barProgress->setValue(progressPercent(progress));
}

frmRenderPreview::frmRenderPreview(const QImage& picture, const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRenderPreview"));
    setWindowTitle(title);
    // The window deletes itself when closed, so it must be created with new and its pointer not
    // used afterwards.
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
