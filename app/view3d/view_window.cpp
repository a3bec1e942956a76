/*
 * Ties the buttons of the 3D window to the picture's camera and to the camera kept in the run
 * state. The picture's camera goes out to a render callback, the clipboard or the run state; the
 * run state's camera is what the label at the bottom describes. When OpenGL is not available there
 * is no picture, so code that reads its camera or size is either not connected or checks for it
 * first.
 */
#include "app/view3d/view_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/view3d/model_view.h"
#include "pov/camera.h"

namespace marlquin::view3d {

namespace {

// In single quotes for a POSIX shell, a single quote closing, escaped and opening again.
std::string shellWord(const std::string& word) {
    // The name it's.obj becomes 'it'\''s.obj', which the shell joins into one word again.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// With TabFocus a click does not take the keyboard focus, though Tab still reaches the button.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    auto* made = new QPushButton(QString::fromUtf8(caption), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    made->setFocusPolicy(Qt::TabFocus);  // the keys of the views stay with the picture
    return made;
}

}  // namespace

// The store and the run state are held by reference and must outlive the window. The child widgets
// belong to it and are deleted with it.
frmView3D::frmView3D(const MeshStore& store, RunState& run, QWidget* parent)
    : QWidget(parent, Qt::Window),
      openGLProblem_(openGLProblem()),
      picView3D(openGLProblem_.isEmpty() ? new ModelView(store, run, this) : nullptr),
      lblMessage(new QLabel(this)),
      cmdRenderView(button("cmdRenderView", "&Render this view", this)),
      cmdUseView(button("cmdUseView", "&Use this view", this)),
      cmdDefaultView(button("cmdDefaultView", "&Default view", this)),
      cmdCopyCommandLine(button("cmdCopyCommandLine", "&Copy as command line", this)),
      lblSceneCamera(new QLabel(this)),
      store_(store),
      run_(run) {
    setObjectName(QStringLiteral("frmView3D"));
    setWindowTitle(QStringLiteral("3D View"));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignCenter);
    lblSceneCamera->setObjectName(QStringLiteral("lblSceneCamera"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    if (picView3D) layout->addWidget(picView3D, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdRenderView, cmdUseView, cmdDefaultView, cmdCopyCommandLine}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(lblSceneCamera);
    resize(800, 680);

    // Without a picture the three buttons that need its camera are disabled. "Default view" stays
    // usable, as it only clears the run state's camera.
    if (!picView3D) {
        showMessage(openGLProblem_);
        for (QPushButton* b : {cmdRenderView, cmdUseView, cmdCopyCommandLine}) b->setEnabled(false);
    } else {
        connect(picView3D, &ModelView::problemChanged, this, [this](const QString& problem) { showMessage(problem); });
        // renderView is looked up at the click, so its owner can set it after construction; while
        // it is unset or the store has no triangles, the click does nothing.
        connect(cmdRenderView, &QPushButton::clicked, this, [this] {
            if (renderView && store_.TriangleCount() > 0)
                renderView(picView3D->camera(), picView3D->pictureSize().width(), picView3D->pictureSize().height());
        });
        connect(cmdUseView, &QPushButton::clicked, this, [this] {
            // The run state and the label are brought up to date before the signal, so that a
            // receiver finds both in their new state.
            run_.Camera = picView3D->camera();
            showSceneCamera();
            emit sceneCameraChanged();
        });
        connect(cmdCopyCommandLine, &QPushButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(QString::fromStdString(commandLine())); });
    }
    connect(cmdDefaultView, &QPushButton::clicked, this, [this] {
        run_.Camera.reset();
        showSceneCamera();
        emit sceneCameraChanged();
    });
    showSceneCamera();
    // Shows a model that is in the store already when the window is made.
    showStore();
}

void frmView3D::showStore() {
    // Leaves the OpenGL message in place, which is all the window has to show then.
    if (!picView3D) return;
    picView3D->showStore(run_.SourceFile, run_.Up);
    // An empty problem clears and hides the message of an earlier model.
    showMessage(picView3D->problem());
}

void frmView3D::showMessage(const QString& message) {
    lblMessage->setText(message);
    lblMessage->setVisible(!message.isEmpty() || !picView3D);
}

void frmView3D::showSceneCamera() {
    lblSceneCamera->setText(run_.Camera ? QStringLiteral("Convert writes this camera: ") + QString::fromStdString(textOf(*run_.Camera))
                                        : QStringLiteral("Convert writes the default view."));
}

// Gives a line such as marlquin-cli render --camera ... --up z --size 800x600 'MODEL.obj'. The up
// axis is named only when it is Z, and MODEL.obj stands in while no source file is known. The
// result is empty without a picture.
std::string frmView3D::commandLine() const {
    if (!picView3D) return {};
    std::string line = "marlquin-cli render --camera " + textOf(picView3D->camera());
    if (run_.Up == UpAxis::Z) line += " --up z";
    const QSize size = picView3D->pictureSize();
    line += " --size " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    return line + " " + shellWord(run_.SourceFile.empty() ? std::string("MODEL.obj") : run_.SourceFile);
}

}  // namespace marlquin::view3d
