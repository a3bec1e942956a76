// The window's settings file: what the close command writes and Exit does not, the start that reads
// it back behind the splash, and the defaults that a damaged or unreadable file gives.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/window/main_window.h"
#include "app/window/startup.h"
#include "about/splash.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

class WindowSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void unloadSavesOnlyWhatDiffersAndKeepsOtherLines();
    void exitSavesNothing();
    void startUpShowsTheSplashAndReadsTheSettingsBack();
    void badSettingsFilesGiveTheDefaults_data();
    void badSettingsFilesGiveTheDefaults();
    void defaultActionAndRoundingAreKeptAcrossARestart();
};

// With no file, the close command writes only the drive, the folder and the window's place (their
// comparison default is empty); a changed priority is added and every other line of an existing file stays.
void WindowSettingsTest::unloadSavesOnlyWhatDiffersAndKeepsOtherLines() {
    Rig rig;
    rig.open();
    const std::string ini = rig.folder.file("Marlquin.INI");
    rig.window.settingsFile = ini;
    rig.run.MeshType = 4;  // as a start without a settings file leaves it
    rig.window.close();
    QVERIFY(rig.window.unloaded());
    const std::string folder = rig.folder.path();
    const QRect place = rig.window.frameGeometry();
    const QSize client = rig.window.size();
    QCOMPARE(rig.folder.read("Marlquin.INI"), "[General]\nSourceDrive=/\nSourceFolder=" + folder + "\nWindowLeft=" +
                                                  std::to_string(place.x() * 15) + "\nWindowTop=" + std::to_string(place.y() * 15) +
                                                  "\nWindowWidth=" + std::to_string(client.width() * 15) +
                                                  "\nWindowHeight=" + std::to_string(client.height() * 15) + "\n");

    Rig again;
    again.open();
    again.folder.write("Marlquin.INI", "; kept comment\n[Other]\nkey=value\n[povoptions]\nMeshType=1\n");
    again.window.settingsFile = again.folder.file("Marlquin.INI");
    again.window.hscrlPriority->setValue(800);
    again.run.RemoveDegenerates = false;
    again.run.Up = UpAxis::Z;
    again.window.close();
    const std::string saved = again.folder.read("Marlquin.INI");
    QVERIFY2(saved.starts_with("; kept comment\n[Other]\nkey=value\n[povoptions]\nMeshType=1\nUpAxis=Z\n"), saved.c_str());
    QVERIFY(saved.find("Priority=800") != std::string::npos);
    QVERIFY(saved.find("RemoveDegenerates=False") != std::string::npos);
    QVERIFY(saved.find("SourceFolder=" + again.folder.path()) != std::string::npos);
    QVERIFY(rig.messages.boxes.empty());
}

void WindowSettingsTest::exitSavesNothing() {
    Rig rig;
    rig.window.settingsFile = rig.folder.file("Marlquin.INI");
    rig.window.hscrlPriority->setValue(800);
    rig.window.mnuFileExit->trigger();
    QVERIFY(rig.window.unloaded());
    QVERIFY(!rig.folder.exists("Marlquin.INI"));
}

// Main's order: the splash stays up at least a second and is down once the start is over; the
// window shows the settings that the previous run saved.
void WindowSettingsTest::startUpShowsTheSplashAndReadsTheSettingsBack() {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("models"));
    folder.write("Marlquin.INI", "[General]\nPriority=1234.5\nSourceDrive=/\nSourceFolder=" + folder.file("models") +
                                     "\n[POVOptions]\nMeshType=2.5\nUpAxis=Z\n[OBJ_Import]\nRemoveDegenerates=false\n");
    ScriptedMessages messages;
    window::Program program;
    bool splashUpWhenShown = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] { splashUpWhenShown = program.MainForm && program.MainForm->splash().isVisible(); });
    window::StartUp(program, folder.file("Marlquin.INI"));
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(splashUpWhenShown);
    QVERIFY(!program.MainForm->splash().isVisible());
    QVERIFY(program.MainForm->isVisible());
    QCOMPARE(program.run.MeshType, int16_t{2});
    QCOMPARE(program.run.Up, UpAxis::Z);
    QVERIFY(program.run.RemoveDegenerates);  // only "False" exactly is false
    QCOMPARE(program.run.Priority, int16_t{1234});
    QCOMPARE(program.MainForm->hscrlPriority->value(), 1234);
    QCOMPARE(program.MainForm->Dir1->path(), QString::fromStdString(folder.file("models")));
    QCOMPARE(program.MainForm->Drive1->drive(), QStringLiteral("/"));
    QCOMPARE(program.run.AppTitle, std::string("Marlquin"));
    QVERIFY(messages.boxes.empty());
}

void WindowSettingsTest::badSettingsFilesGiveTheDefaults_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("junk") << "junk";
    QTest::newRow("huge") << "huge";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("missing folder and drive") << "missing";
}

void WindowSettingsTest::badSettingsFilesGiveTheDefaults() {
    QFETCH(QString, kind);
    Rig rig;
    rig.open();
    const std::string ini = rig.folder.file("Marlquin.INI");
    if (kind == "junk") {
        std::string junk;
        for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
        rig.folder.write("Marlquin.INI", junk + "\n[General\n=Priority\n[]\nPriority\n");
    } else if (kind == "huge") {
        rig.folder.write("Marlquin.INI", "[General]\nPriority=" + std::string(20 << 20, '9') + "\nMeshType=" +
                                             std::string(1000, '2') + "\n");
    } else if (kind == "unreadable") {
        std::filesystem::create_directories(ini);  // a folder where the file should be
    } else {
        rig.folder.write("Marlquin.INI", "[General]\nSourceDrive=/media/nobody/none\nSourceFolder=" +
                                             rig.folder.file("gone") + "\nPriority=abc\n");
    }
    rig.run.MeshType = 3;
    window::LoadSettings(rig.window, rig.run, ini);
    QCOMPARE(rig.run.MeshType, int16_t{4});
    QVERIFY(rig.run.RemoveDegenerates);
    QCOMPARE(rig.run.Priority, int16_t{500});
    QCOMPARE(rig.window.hscrlPriority->value(), 500);
    QCOMPARE(rig.window.Dir1->path(), QString::fromStdString(rig.folder.path()));
    QVERIFY(rig.messages.boxes.empty());
}

// Chosen in the options, stored at OK, kept when the window is closed, and back after a restart:
// the button's caption and the places the next run rounds to.
void WindowSettingsTest::defaultActionAndRoundingAreKeptAcrossARestart() {
    TempFolder folder;
    const std::string ini = folder.file("Marlquin.INI");
    {
        Rig rig;
        rig.run.MeshType = 4;  // as a first start has it: not stored
        rig.window.settingsFile = ini;
        acceptOptions(rig.window, [](frmOptions& options) {
            optionsControl(options, "optDefaultAction1")->click();
            optionsControl(options, "chkRound0")->click();
            optionsControl<QSpinBox>(options, "txtRound0")->setValue(2);
            optionsControl(options, "chkRound1")->click();
            optionsControl<QSpinBox>(options, "txtRound1")->setValue(3);
            optionsControl(options, "chkRound2")->click();
            optionsControl<QSpinBox>(options, "txtRound2")->setValue(1);
        });
        QCOMPARE(rig.window.defaultAction(), DefaultAction::Import);
        QCOMPARE(rig.window.cmdConvertOBJtoUVPOVmesh->text(), QStringLiteral("Import"));
        QCOMPARE(folder.read("Marlquin.INI"),
                 std::string("[General]\nDefaultAction=1\n\n[POVOptions]\nRoundVertices=2\nRoundNormals=3\nRoundUVs=1\n"));
        rig.window.close();
        QVERIFY(rig.window.unloaded());
    }
    Rig again;
    window::LoadSettings(again.window, again.run, ini);
    QCOMPARE(again.window.defaultAction(), DefaultAction::Import);
    QCOMPARE(again.window.cmdConvertOBJtoUVPOVmesh->text(), QStringLiteral("Import"));
    QCOMPARE(again.window.lblDialect->text(), QStringLiteral("into the store"));
    QCOMPARE(again.run.RoundVertices, 2);
    QCOMPARE(again.run.RoundNormals, 3);
    QCOMPARE(again.run.RoundUVs, 1);
}

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
