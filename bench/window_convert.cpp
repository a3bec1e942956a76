// Converts one file from the main window, as a click on Convert does, without a display
// (QT_QPA_PLATFORM=offscreen), and reports on standard error how often the run served pending
// events: their number and the longest time between two yields.
//   window_convert FILE.obj [DIALECT]   outputs beside it, overwritten without asking; DIALECT is
//                                       the mesh type (default 1, as the window starts)
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "platform/paths.h"
#include "tests/support/scripted_messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the window's servings of pending events: a zero timer fires at every one of them.
class Servings {
public:
    Servings() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            if (count_ > 0 && now - last_ > longest_) {
                longest_ = now - last_;
                before_ = caption_;
                after_ = window_ ? window_->windowTitle().toStdString() : std::string();
            }
            if (window_) caption_ = window_->windowTitle().toStdString();
            last_ = now;
            ++count_;
        });
    }
    void start(const QWidget& window) {
        window_ = &window;
        count_ = 0;
        longest_ = {};
        timer_.start(0);
    }
    void stop() { timer_.stop(); }
    long count() const { return count_; }
    double longestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
    std::string before_, after_;  // the captions around the longest gap

private:
    QTimer timer_;
    const QWidget* window_ = nullptr;
    long count_ = 0;
    Clock::time_point last_{};
    Clock::duration longest_{};
    std::string caption_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: window_convert FILE.obj [DIALECT]\n");
        return 2;
    }
    const std::string source = argv[1];
    marlquin::testing::ScriptedMessages messages;  // answers the overwrite question with OK
    marlquin::MeshStore store;
    marlquin::RunState run;
    marlquin::window::frmMarlquinmain window(store, run);
    if (argc == 3) run.MeshType = static_cast<int16_t>(std::atoi(argv[2]));
    window.show();
    window.Dir1->setPath(QString::fromStdString(marlquin::platform::FolderPart(source)));
    const auto items = window.File1->findItems(QString::fromStdString(marlquin::platform::FileNamePart(source)), Qt::MatchExactly);
    if (items.isEmpty()) {
        std::fprintf(stderr, "window_convert: %s is not in the file list\n", source.c_str());
        return 1;
    }
    window.File1->setCurrentItem(items.front());
    Servings servings;
    servings.start(window);
    const Clock::time_point start = Clock::now();
    window.cmdConvertOBJtoUVPOVmesh->click();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    servings.stop();
    for (const auto& box : messages.boxes)
        if (box.buttons == marlquin::Buttons::OK) std::fprintf(stderr, "window_convert: %s\n", box.text.c_str());
    std::fprintf(stderr, "run %.3f s, events served %ld times, longest gap %.1f ms (Priority %d), between \"%s\" and \"%s\"\n",
                 seconds, servings.count(), servings.longestMs(), run.Priority, servings.before_.c_str(),
                 servings.after_.c_str());
    return messages.boxes.empty() || messages.boxes.front().buttons != marlquin::Buttons::OK ? 0 : 1;
}
