// Takes the pictures of docs/screenshots/: the main window idle and half-way through a real run,
// the options dialog on each tab, the splash, the about box and a render preview. Run it in an X
// session with a window manager (make screenshots), so that the pictures show the windows' frames.
//   marlquin-screenshots OUTPUT_FOLDER SOURCE_FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "about/splash.h"
#include "app/options/options_dialog.h"
#include "app/settings/settings.h"
#include "app/view3d/view_window.h"
#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "app/window/render_preview.h"
#include "platform/temporary_folder.h"
#include "tests/support/scripted_messages.h"

using namespace marlquin;

namespace {

QString outputFolder;
int failures = 0;

void settle(int ms = 150) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// What xprop says of a window, or of the root window when id is 0.
QString xprop(WId id, const char* property) {
    QProcess xprop;
    QStringList arguments = id ? QStringList{"-id", QString::number(id)} : QStringList{"-root"};
    xprop.start(QStringLiteral("xprop"), arguments << QString::fromLatin1(property));
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The window manager stacks the window above every other, under the title it was given. (The
// native window is asked for: a window whose flags changed has a new one.)
bool inFront(const QWidget& w) {
    if (w.windowHandle() == nullptr) return false;
    const WId id = w.windowHandle()->winId();
    const QString stacking = xprop(0, "_NET_CLIENT_LIST_STACKING");  // "... # 0x..., 0x...", bottom to top
    bool ok = false;
    if (stacking.section(QLatin1Char(' '), -1).toULongLong(&ok, 16) != id || !ok) return false;
    return xprop(id, "_NET_WM_NAME").endsWith('"' + w.windowTitle() + '"');
}

// The window as the screen shows it, with the window manager's frame, once it is mapped and in
// front of the others; a picture of anything else is refused.
void shoot(QWidget& w, const char* name) {
    w.raise();
    w.activateWindow();
    QElapsedTimer clock;
    clock.start();
    settle();
    auto ready = [&w] {
        const QSize frame = w.frameGeometry().size();
        return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed() && frame.width() >= w.width() &&
               frame.height() >= w.height() && w.width() > 1 && inFront(w);
    };
    while (!ready() && clock.elapsed() < 5000) settle(50);
    const QString path = outputFolder + "/" + name + ".png";
    if (!ready()) {
        std::fprintf(stderr, "%s: \"%s\" is not shown in front with its frame\n", qPrintable(path), qPrintable(w.windowTitle()));
        ++failures;
        return;
    }
    const QRect frame = w.frameGeometry();
    const QPixmap picture = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (picture.isNull() || picture.deviceIndependentSize().toSize() != frame.size() || !picture.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("wrote: %s (%dx%d, \"%s\")\n", qPrintable(path), frame.width(), frame.height(), qPrintable(w.windowTitle()));
}

// A strip of quads long enough that the window can be caught half-way through its conversion.
void writeStrip(const std::string& path, int quads) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i <= quads; ++i) out << "v " << i << " 0 0\nv " << i << " 1 0\nvt 0 0\nvt 0 1\n";
    for (int i = 0; i < quads; ++i) {
        const int a = 2 * i + 1;
        out << "f " << a << '/' << a << ' ' << a + 2 << '/' << a + 2 << ' ' << a + 3 << '/' << a + 3 << ' ' << a + 1
            << '/' << a + 1 << '\n';
    }
}

void select(window::frmMarlquinmain& w, const char* name) {
    const auto items = w.File1->findItems(QString::fromLatin1(name), Qt::MatchExactly);
    if (items.isEmpty()) return;
    w.File1->setCurrentItem(items.front());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: marlquin-screenshots OUTPUT_FOLDER SOURCE_FOLDER\n");
        return 2;
    }
    outputFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outputFolder);
    const std::string examples = std::string(argv[2]) + "/examples/";
    platform::TemporaryFolder scratch("marlquin-screenshots");
    for (const char* name : {"figure.obj", "figure.mtl", "uvtest.png"})
        std::filesystem::copy_file(examples + name, scratch.path() + "/" + name);
    writeStrip(scratch.path() + "/strip.obj", 400000);
    testing::ScriptedMessages messages;  // nothing waits for a person; any box would be recorded

    MeshStore store;
    RunState run;
    run.MeshType = WindowSettings{}.MeshType;  // as a first start has it
    window::frmMarlquinmain w(store, run);
    w.showDialect();
    w.show();
    settle(300);  // the window manager's frame first, then a size that shows the layout
    w.resize(520, 400);
    w.Dir1->setPath(QString::fromStdString(scratch.path()));
    select(w, "figure.obj");
    shoot(w, "main-window");

    // Half-way through converting the strip: the picture grows from the bottom. Read in order, the
    // reading's progress comes in even steps.
    bool caught = false;
    run.ThreadsPerFile = 1;
    QObject::connect(&w, &QWidget::windowTitleChanged, &w, [&](const QString& title) {
        const qsizetype percentEnd = title.indexOf(QLatin1String("% Reading"));
        const int percent = percentEnd < 0 ? -1 : title.left(percentEnd).trimmed().toInt();
        if (caught || percent < 45 || percent > 75) return;
        caught = true;
        QTimer::singleShot(0, &w, [&] {
            shoot(w, "main-window-converting");
            w.cmdCancel->click();
        });
    });
    select(w, "strip.obj");
    w.cmdConvertOBJtoUVPOVmesh->click();
    if (!caught) {
        std::fprintf(stderr, "the run was not caught half-way\n");
        ++failures;
    }
    run.ThreadsPerFile = 0;

    {
        frmOptions options(run, &w);
        options.show();
        auto* tabs = options.findChild<QTabBar*>(QStringLiteral("tbsOptions"));
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // options-general.png, options-pov-export.png, ...
            const QString name = "options-" + tabs->tabText(i).remove('&').toLower().replace(' ', '-');
            shoot(options, qPrintable(name));
        }
    }

    w.splash().SplashOn(&w, 0, "", "");
    shoot(w.splash(), "splash");
    w.splash().SplashOff();
    QTimer::singleShot(0, &w, [&] {
        shoot(w.splash(), "about");
        w.splash().accept();
    });
    w.splash().ShowAbout(&w);

    select(w, "figure.obj");
    w.mnuFileImportOBJ->trigger();
    QSignalSpy previewed(&w, &window::frmMarlquinmain::previewFinished);
    w.mnuToolsRenderPreview->trigger();
    if (previewed.wait(120000) && previewed.front().front().toBool()) {
        if (auto* preview = w.findChild<window::frmRenderPreview*>()) {
            settle(300);
            shoot(*preview, "render-preview");
        }
    } else {
        std::fprintf(stderr, "no render preview (is POV-Ray 3.7 installed?)\n");
        ++failures;
    }
    w.mnuTools3DView->trigger();
    if (auto* view = w.findChild<view3d::frmView3D*>()) {
        view->resize(720, 600);
        shoot(*view, "3d-view");
    }
    for (const auto& box : messages.boxes) std::fprintf(stderr, "message box: %s\n", box.text.c_str());
    return failures == 0 ? 0 : 1;
}
