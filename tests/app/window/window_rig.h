#pragma once
// The main window over a folder of its own, shown, with every message box answered by a script,
// and the files and helpers that the window tests drive it with.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/options/options_dialog.h"
#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {

using window::frmMarlquinmain;

inline constexpr const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
    "g square\nusemtl paint\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// A strip of quads, large enough that a run on it passes many progress calls.
inline std::string largeStrip(int quads) {
    std::string text;
    text.reserve(static_cast<std::size_t>(quads) * 80);
    for (int i = 0; i <= quads; ++i) {
        text += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
        text += "vt 0 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\n";
    }
    for (int i = 0; i < quads; ++i) {
        const int a = 2 * i + 1, b = a + 1, c = a + 3, d = a + 2;
        text += "f " + std::to_string(a) + "/" + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(d) +
                "/" + std::to_string(d) + "/" + std::to_string(d) + " " + std::to_string(c) + "/" + std::to_string(c) +
                "/" + std::to_string(c) + " " + std::to_string(b) + "/" + std::to_string(b) + "/" + std::to_string(b) + "\n";
    }
    return text;
}

inline constexpr int kLargeQuads = 60000;

// The main window with a hand on its runs: afterProgress runs after every progress call of a run,
// once the window has shown it and served pending events. The run waits while it runs, so a test
// acts at a known point of the run however fast this machine converts.
class HeldWindow : public frmMarlquinmain {
public:
    using frmMarlquinmain::frmMarlquinmain;
    std::function<void()> afterProgress;

    void progressFile(int32_t lngDone, int32_t lngOf) override {
        frmMarlquinmain::progressFile(lngDone, lngOf);
        hold();
    }
    void progressWhileWorking(int32_t lngDone, int32_t lngOf) override {
        frmMarlquinmain::progressWhileWorking(lngDone, lngOf);
        hold();
    }

private:
    void hold() {
        if (!afterProgress) return;
        const std::function<void()> act = afterProgress;  // act may replace it
        act();
    }
};

// The window over a folder of its own, shown, with the boxes scripted.
struct Rig {
    TempFolder folder;
    ScriptedMessages messages;
    MeshStore store;
    RunState run;
    HeldWindow window{store, run};

    Rig() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void open() { QVERIFY(window.Dir1->setPath(QString::fromStdString(folder.path()))); }

    QListWidgetItem* entry(const char* name) const {
        const auto found = window.File1->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    void click(const char* name, Qt::KeyboardModifiers modifiers = {}) {
        QListWidgetItem* item = entry(name);
        QVERIFY2(item, name);
        QTest::mouseClick(window.File1->viewport(), Qt::LeftButton, modifiers,
                          window.File1->visualItemRect(item).center());
    }
    // Runs f once, at the first progress call of the next run's reading pass, the run held
    // until f returns.
    void whileReading(std::function<void()> f) {
        window.afterProgress = [this, f] {
            if (!run.Busy || !run.AppTitle.starts_with("Reading ")) return;
            window.afterProgress = nullptr;
            f();
        };
    }
    int boxesWith(const std::string& text) const {
        int n = 0;
        for (const auto& box : messages.boxes) n += box.text == text;
        return n;
    }
};

// Opens the options from the Tools menu, runs steps on the dialog and presses its OK.
inline void acceptOptions(frmMarlquinmain& window, std::function<void(frmOptions&)> steps) {
    QTimer::singleShot(0, [steps] {
        auto* options = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
        QVERIFY(options);
        steps(*options);
        options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    window.mnuToolsOptions->trigger();
}

template <class Widget = QAbstractButton>
Widget* optionsControl(frmOptions& options, const char* name) {
    auto* found = options.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
}

// Every file under the folder, by its path inside it, sorted.
inline QStringList filesUnder(const std::string& folder) {
    QStringList files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files << QString::fromStdString(std::filesystem::relative(entry.path(), folder).string());
    files.sort();
    return files;
}

inline void sendCloseCommand(QWidget& w) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);  // as the window manager's close command arrives
    QApplication::instance()->notify(&w, &close);  // sendEvent would drop the spontaneous mark
}

}  // namespace marlquin::testing
