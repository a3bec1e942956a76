// A file named on the program's command line: its folder opens with the file selected, so that
// Convert converts it at once.
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "app/window/file_lists.h"
#include "app/window/main_window.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;
using marlquin::testing::ScriptedMessages;
using marlquin::testing::TempFolder;
using window::frmMarlquinmain;

namespace {

// A complete OBJ model in four lines: three vertices and one face, whose indices count from 1.
constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

QStringList selectedNames(const frmMarlquinmain& window) {
    QStringList names;
    for (const QListWidgetItem* item : window.File1->selectedItems()) names << item->text();
    return names;
}

}  // namespace

class OpenFileTest : public QObject {
    Q_OBJECT
private slots:
    void opensTheFolderOfTheFileAndSelectsIt();
    void aMissingFileOpensItsFolderAndSelectsNothing();
};

void OpenFileTest::opensTheFolderOfTheFileAndSelectsIt() {
    TempFolder folder;
    ScriptedMessages messages;
    std::filesystem::create_directory(folder.file("models"));
    // The file to open sits between two neighbours, so selecting the first, the last or all of
    // them would fail the checks below.
    for (const char* name : {"models/a.obj", "models/b.obj", "models/c.obj"}) folder.write(name, kTriangle);
    MeshStore store;
    RunState run;
    frmMarlquinmain window{store, run};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Named relative to the current folder, as a shell gives it.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the call and
    // before any check: a failing QVERIFY returns from the test at once and would skip the
    // restore.
    QDir::setCurrent(QString::fromStdString(folder.path()));
    const bool shown = window.showFile(QStringLiteral("models/b.obj"));
    QDir::setCurrent(previous);
    QVERIFY(shown);
    // The argument was relative, yet the list must hold the full path, here the temporary folder
    // plus "models".
    QCOMPARE(window.Dir1->path(), QString::fromStdString(folder.file("models")));
    QCOMPARE(window.File1->count(), 3);
    QCOMPARE(selectedNames(window), QStringList{"b.obj"});
    QVERIFY(window.cmdConvertOBJtoUVPOVmesh->isEnabled());
    QTest::mouseClick(window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    // Nothing waits between the click and this check, so the conversion must have written both
    // files by the time the click returns.
    QVERIFY(folder.exists("models/b.inc") && folder.exists("models/b.pov"));
    QVERIFY(!folder.exists("models/a.inc") && !folder.exists("models/c.inc"));
    QVERIFY(messages.boxes.empty());
}

void OpenFileTest::aMissingFileOpensItsFolderAndSelectsNothing() {
    TempFolder folder;
    ScriptedMessages messages;
    folder.write("a.obj", kTriangle);
    MeshStore store;
    RunState run;
    frmMarlquinmain window{store, run};
    // False means that the file was not selected; the folder still changes, as the next check
    // shows.
    QVERIFY(!window.showFile(QString::fromStdString(folder.file("gone.obj"))));
    QCOMPARE(window.Dir1->path(), QString::fromStdString(folder.path()));
    QVERIFY(selectedNames(window).isEmpty());
    // Here the folder is missing too, so the list must stay on the one that the call before
    // opened.
    QVERIFY(!window.showFile(QString::fromStdString(folder.file("no-folder/a.obj"))));
    QCOMPARE(window.Dir1->path(), QString::fromStdString(folder.path()));
}

QTEST_MAIN(OpenFileTest)
#include "open_file_test.moc"
