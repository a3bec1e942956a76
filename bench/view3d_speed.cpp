// The 3D view's speed on a model: the time from the end of its import to the view's first picture,
// and the frames a second of an orbit, at a picture of 800 x 600. It needs an X server with
// OpenGL: make bench runs it under Xvfb, whose OpenGL is Mesa's software renderer (llvmpipe).
//   tools/x-session.sh env QT_QPA_PLATFORM=xcb view3d_speed FILE.obj
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <chrono>
#include <cstdio>

#include "app/view3d/model_view.h"
#include "app/view3d/view_window.h"
#include "core/driver.h"
#include "pov/camera.h"
#include "tests/support/recording_ui.h"

using namespace marlquin;

namespace {

// Serves events until the view has shown a new picture.
void waitForPicture(view3d::ModelView& view) {
    bool shown = false;
    const QMetaObject::Connection connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { shown = true; });
    while (!shown) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: view3d_speed FILE.obj\n");
        return 2;
    }
    testing::JobFixture model;
    QElapsedTimer clock;
    clock.start();
    readSource(model.job, argv[1]);
    const double import = seconds(clock);

    clock.restart();
    view3d::frmView3D window(model.store, model.run);
    if (!window.picView3D) {
        std::fprintf(stderr, "view3d_speed: %s\n", window.lblMessage->text().toUtf8().constData());
        return 1;
    }
    window.picView3D->setFixedSize(800, 600);
    window.show();
    waitForPicture(*window.picView3D);
    const double first = seconds(clock);

    // An orbit of 2 degrees a frame, for 3 seconds.
    int frames = 0;
    clock.restart();
    while (clock.elapsed() < 3000) {
        window.picView3D->setCamera(orbited(window.picView3D->camera(), 2, 0.2, UpAxis::Y));
        waitForPicture(*window.picView3D);
        ++frames;
    }
    const double fps = frames / (seconds(clock));
    std::printf("%d triangles: import %.2f s, first picture %.2f s after it, orbit %.1f frames a second (800x600)\n",
                window.picView3D->trianglesShown(), import, first, fps);
    return 0;
}
