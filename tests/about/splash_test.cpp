// The splash and the about box: the splash's shape and its minimum time on screen, the about box's
// modal OK and its lines, and the system information tool it starts or the message when there is
// none.
#include "about/splash.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>

#include "about/system_info.h"
#include "ui/twips.h"
#include "platform/userinfo.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;
using marlquin::about::AbSplash;

namespace {

// findChild returns null when no child of that type has the object name, and both helpers take the
// result as it is. A label or button renamed in the form therefore crashes the test instead of
// failing a comparison.
QString text(const AbSplash& form, const char* label) { return form.findChild<QLabel*>(label)->text(); }
QPushButton* button(const AbSplash& form, const char* name) { return form.findChild<QPushButton*>(name); }
// The vertical resolution serves for widths as well as heights, so expected sizes follow the
// screen in use. With 1440 twips to the inch, 3600 twips at 96 dots per inch are 240 pixels.
int pixels(const QWidget& widget, double twips) { return ui::twipsToPixels(twips, widget.logicalDpiY()); }

// A main window stand-in with an icon of its own.
struct Owner : QWidget {
    Owner() {
        QPixmap red(32, 32);
        red.fill(Qt::red);
        setWindowIcon(QIcon(red));
    }
};

// Counts whether events were served: set by a zero timer started before the call under test.
struct EventsServed {
    bool served = false;
    QObject guard;  // the timer goes with this object
    // The callback can run only when an event loop is served, so served stays false across a call
    // that never does so. Create the object right before the call under test, or earlier event
    // handling would count too.
    EventsServed() { QTimer::singleShot(0, &guard, [this] { served = true; }); }
};

// PATH for the length of a test.
class PathSetting {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. An unset PATH is saved as an empty string.
    explicit PathSetting(const std::string& path) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    // Restoring in the destructor also covers a failed QVERIFY, which returns from the test early.
    ~PathSetting() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// A stand-in tool that writes its name and its argument count into started.txt.
void writeTool(const testing::TempFolder& folder, const std::string& name) {
    // The script names sh by its full path and uses only shell built-ins, so it still runs when
    // PATH holds nothing but the test folder. Started as hardinfo without arguments it writes
    // "hardinfo 0".
    std::string script = folder.write(name, "#!/bin/sh\necho \"${0##*/} $#\" > '" + folder.file("started.txt") + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

}  // namespace

// Qt Test runs each private slot as a test of its own. There is no shared fixture, so every slot
// builds its owner and form afresh.
class SplashTest : public QObject {
    Q_OBJECT

private slots:
    void splashIsCutWithoutTitleBarAndStaysItsMinimumTime() {
        Owner owner;
        AbSplash splash;
        QElapsedTimer clock;
        // The clock starts before SplashOn, so the measured span contains the splash's whole time
        // on screen and cannot come out shorter than it.
        clock.start();
        // With both texts empty, the name line falls back to the registered user while the
        // information line stays empty, as checked below.
        splash.SplashOn(&owner, 300, "", "");
        QVERIFY(splash.isVisible());
        QVERIFY(splash.titleBarHidden());
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.parentWidget(), &owner);
        QCOMPARE(splash.height(), pixels(splash, 3600));
        QCOMPARE(splash.width(), pixels(splash, 6360));
        QVERIFY(!button(splash, "cmdOK")->isEnabled());
        QVERIFY(!button(splash, "cmdSysInfo")->isEnabled());
        QCOMPARE(text(splash, "lblUserName").toStdString(), platform::registeredUserName());
        QCOMPARE(text(splash, "lblUserInfo"), QString());
        QVERIFY(!splash.findChild<QLabel*>("imgIcon")->pixmap().isNull());

        // Made after SplashOn, so only the wait inside SplashOff can set it.
        EventsServed events;
        splash.SplashOff();
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY2(events.served, "the wait serves the user interface");
        QVERIFY(!splash.isVisible());
        QVERIFY(!splash.titleBarHidden());
        QVERIFY(!(splash.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(splash.windowFlags() & Qt::WindowTitleHint);
        // SplashOff also gives the form its about box shape: the title bar is back and the height
        // grows from 3600 to 4965 twips.
        QCOMPARE(splash.height(), pixels(splash, 4965));
    }

    void splashOnWhileUpAndOffWhileHiddenChangeNothing() {
        Owner owner;
        AbSplash splash;
        splash.SplashOn(&owner, 0, "Ann Smith", "Acme Meshes");
        QCOMPARE(text(splash, "lblUserName"), QString("Ann Smith"));
        QCOMPARE(text(splash, "lblUserInfo"), QString("Acme Meshes"));
        // A second call while the splash is up must be ignored as a whole. If its 60000 were taken
        // as the new minimum, SplashOff below would wait about a minute.
        splash.SplashOn(&owner, 60000, "Bob", "");
        QCOMPARE(text(splash, "lblUserName"), QString("Ann Smith"));

        EventsServed events;
        splash.SplashOff();  // no minimum time was set: it goes at once
        QVERIFY(!events.served);
        QVERIFY(!splash.isVisible());
        splash.SplashOff();
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.height(), pixels(splash, 4965));
    }

    void aboutBoxIsWholeModalAndClosedByOK() {
        Owner owner;
        AbSplash splash;
        // The form first serves as a splash with other texts, so the checks below also prove that
        // ShowAbout replaces what the splash left behind.
        splash.SplashOn(&owner, 0, "Ann Smith", "Acme Meshes");
        splash.SplashOff();
        bool wasModal = false;
        // ShowAbout returns only after the box is closed, so the checks and the click are queued
        // beforehand and run inside its event loop. Since wasModal starts false, checking it
        // afterwards also proves that the callback ran.
        QTimer::singleShot(0, [&] {
            wasModal = splash.isModal() && splash.isVisible();
            QVERIFY(button(splash, "cmdOK")->isEnabled());
            QVERIFY(button(splash, "cmdSysInfo")->isEnabled());
            QTest::mouseClick(button(splash, "cmdOK"), Qt::LeftButton);
        });
        splash.ShowAbout(&owner);
        QVERIFY(wasModal);
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.parentWidget(), &owner);
        QVERIFY(!splash.titleBarHidden());
        QCOMPARE(splash.height(), pixels(splash, 4965));
        QCOMPARE(splash.windowTitle(), QString("About Marlquin"));
        QCOMPARE(text(splash, "lblTitle"), QString("Marlquin"));
        QCOMPARE(text(splash, "lblVersion"), sizeof(void*) == 8 ? QString("Version " MARLQUIN_VERSION " (64-bit)")
                                                                 : QString("Version " MARLQUIN_VERSION " (32-bit)"));
        QCOMPARE(text(splash, "lblCompanyName"), QString("A product of the Marlquin developers"));
        QCOMPARE(text(splash, "lblMisc0"), QString("This product is licensed to:"));
        QCOMPARE(text(splash, "lblTrademark"), QString());
        QVERIFY(text(splash, "lblPathEXE").endsWith("/about_tests "));
        // The about box names the registered user, not the one the splash was given.
        QCOMPARE(text(splash, "lblUserName").toStdString(), platform::registeredUserName());
        QCOMPARE(text(splash, "lblUserInfo"), QString());
    }

    // The letters of the upper part's lines do not run into each other: the title's descent
    // stands above the company line, that above the version, and all above the divider.
    void titleCompanyAndVersionLinesDoNotOverlap() {
        AbSplash splash(nullptr);
        // Gives the rectangle the letters really cover, not the label's. tightBoundingRect
        // measures from the baseline, so its top is negative for letters above it: a label at y
        // 100 with ascent 20 and letters top -15 has its ink start at 105.
        auto ink = [&](const char* name) {
            const QLabel* label = splash.findChild<QLabel*>(name);
            const QFontMetrics metrics(label->font());
            const QRect letters = metrics.tightBoundingRect(label->text());
            return QRect(label->x(), label->y() + metrics.ascent() + letters.top(), label->width(), letters.height());
        };
        QVERIFY(!ink("lblTitle").intersects(ink("lblCompanyName")));
        QVERIFY(!ink("lblCompanyName").intersects(ink("lblVersion")));
        QVERIFY(ink("lblVersion").bottom() < splash.findChild<QWidget*>("linDivide0")->y());
    }

    void systemInformationToolIsTheFirstOnPath() {
        testing::TempFolder folder;
        writeTool(folder, "gnome-system-monitor");
        // hardinfo is written second and also sorts second by name, so neither order can explain
        // why it is the one chosen.
        writeTool(folder, "hardinfo");
        PathSetting path(folder.path());
        testing::ScriptedMessages messages;
        about::StartSysInfo();
        // The tool runs as a separate process, and the shell creates started.txt before echo fills
        // it, so the test waits for content and not just for the file.
        QTRY_VERIFY_WITH_TIMEOUT(folder.exists("started.txt") && !folder.read("started.txt").empty(), 10000);
        QCOMPARE(QString::fromStdString(folder.read("started.txt")), QString("hardinfo 0\n"));
        QVERIFY(messages.boxes.empty());

        std::string found;
        QVERIFY(about::GetKeyValue(about::KeyRoot::Programs, "hardinfo", "PATH", found));
        QCOMPARE(found, folder.file("hardinfo"));
        // An unknown value name must fail and also clear the path left in found by the lookup
        // before.
        QVERIFY(!about::GetKeyValue(about::KeyRoot::Programs, "hardinfo", "Other", found));
        QCOMPARE(found, std::string());
    }

    void noSystemInformationToolGivesTheMessage() {
        testing::TempFolder folder;
        // The folder is empty, so no tool installed on the machine can be found.
        PathSetting path(folder.path());
        testing::ScriptedMessages messages;
        Owner owner;
        AbSplash about;
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(button(about, "cmdSysInfo"), Qt::LeftButton);
            // The message leaves the about box open, so it has to be closed here for ShowAbout to
            // return.
            about.accept();
        });
        about.ShowAbout(&owner);
        QCOMPARE(messages.boxes.size(), std::size_t{1});
        QCOMPARE(messages.boxes[0].text, std::string("System Information Is Unavailable At This Time"));
        QCOMPARE(messages.boxes[0].buttons, Buttons::OK);
        QVERIFY(messages.boxes[0].owned);
    }
};

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
