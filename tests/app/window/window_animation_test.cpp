// The window's animation entry: the selected files converted as one sequence, the box for files
// that make no sequence, and the overwrite question's Cancel.
#include <QAction>
#include <QPushButton>
#include <QtTest>

#include "app/window/main_window.h"
#include "tests/app/window/window_rig.h"

using namespace marlquin;
using namespace marlquin::testing;
using window::frmMarlquinmain;

// Runs the animation on numbered OBJ files selected in the file list, once through to the end and
// otherwise into a refusal or a Cancel. Each test writes its files before it opens the rig's
// folder, selects some of them and starts the entry from the menu or the default button. The
// outcome is read from the boxes and beeps the rig recorded and from what lies in the folder
// afterwards, so a refusal must also leave no scene behind.
class WindowAnimationTest : public QObject {
    Q_OBJECT
private slots:
    void animationConvertsTheSelectedFilesAsOneSequence();
    void animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds_data();
    void animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds();
    void animationAsksBeforeItOverwritesAndCancels();
    void animationIntoAFolderThatIsGoneIsRefused();
};

// In any order of selection, beside the frames, in the options' dialect, with the caption's
// percentage over the frames; other files of the folder are left out.
void WindowAnimationTest::animationConvertsTheSelectedFilesAsOneSequence() {
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_2.obj", "walk_3.obj", "other.obj"}) rig.folder.write(name, kSquare);
    rig.open();
    // The last frame is clicked first, so the sequence has to be ordered by frame number and not
    // by selection.
    rig.click("walk_3.obj");
    rig.click("walk_1.obj", Qt::ControlModifier);
    rig.click("walk_2.obj", Qt::ControlModifier);
    QStringList captions;
    // The title is back to the plain program name once the entry returns, so the captions of the
    // run have to be collected as they change.
    QObject::connect(&rig.window, &QWidget::windowTitleChanged, [&](const QString& title) { captions << title; });
    rig.window.mnuFileAnimationMarlquin->trigger();
    for (const char* written : {"walk.pov", "walk.ini", "walk_frames/walk_1.inc", "walk_frames/walk_3.inc"})
        QVERIFY2(rig.folder.exists(written), written);
    QVERIFY(!rig.folder.exists("walk_frames/other.inc"));
    QVERIFY(rig.folder.read("walk.pov").starts_with("#version unofficial MegaPOV 0.5;"));  // the settings' dialect 1
    QVERIFY(rig.messages.boxes.empty());
    // One beep for the whole sequence, not one for each frame.
    QCOMPARE(rig.messages.beeps, 1);
    // One caption such as " 50% Converting the frames of walk - Marlquin" is enough; the
    // percentages themselves depend on the run.
    QVERIFY(!captions.filter(QRegularExpression(QStringLiteral("^ \\d+% Converting the frames of walk - Marlquin$"))).isEmpty());
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("Marlquin"));
    QVERIFY(rig.window.mnuFileAnimationMarlquin->isEnabled());
    QVERIFY(rig.window.File1->isVisible());
}

void WindowAnimationTest::animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("problem");
    QTest::newRow("one file") << QStringList{"walk_1.obj"} << "An animation needs two frames or more.";
    QTest::newRow("no number") << QStringList{"walk_1.obj", "other.obj"} << "other.obj has no frame number";  // the name as written
    // Frames 1 and 3 are selected, so 2 is the number the message has to name, with the files on
    // either side of it.
    QTest::newRow("a gap") << QStringList{"walk_1.obj", "walk_3.obj"} << "Frame 2 is missing between walk_1.obj and walk_3.obj.";
}

void WindowAnimationTest::animationOfFilesThatMakeNoSequenceSaysWhatOneNeeds() {
    QFETCH(QStringList, selected);
    QFETCH(QString, problem);
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_3.obj", "other.obj"}) rig.folder.write(name, kSquare);
    rig.open();
    // The first click, at i = 0, has no modifier and starts the selection; later ones hold Ctrl to
    // add to it.
    for (int i = 0; i < selected.size(); ++i) rig.click(selected[i].toUtf8().constData(), i ? Qt::ControlModifier : Qt::NoModifier);
    rig.window.mnuFileAnimationMarlquin->trigger();
    QCOMPARE(rig.messages.boxes.size(), std::size_t{1});
    const QString text = QString::fromStdString(rig.messages.boxes.front().text);
    // The specific problem comes first, and the general explanation of a sequence follows in the
    // same box.
    QVERIFY2(text.startsWith(problem), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("A sequence needs two or more OBJ files")), qPrintable(text));
    QCOMPARE(rig.messages.boxes.front().icon, Icon::Exclamation);
    QCOMPARE(rig.messages.beeps, 0);  // no run started
    QVERIFY(!rig.folder.exists("walk.pov"));
    QVERIFY(!rig.folder.exists("walk_frames"));
}

// The question of a Convert for a file that exists and would change; Cancel leaves it and writes
// no scene, and says so.
void WindowAnimationTest::animationAsksBeforeItOverwritesAndCancels() {
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_2.obj"}) rig.folder.write(name, kSquare);
    // Text that no conversion would produce, so the INI counts as one that would change and a
    // later comparison shows whether it was touched.
    rig.folder.write("walk.ini", "an earlier INI");
    rig.open();
    rig.click("walk_1.obj");
    rig.click("walk_2.obj", Qt::ControlModifier);
    // Queued before the trigger, because the question is asked and answered before trigger()
    // returns.
    rig.messages.answers.push_back(Answer::Cancel);
    rig.window.mnuFileAnimationMarlquin->trigger();
    QVERIFY(!rig.messages.boxes.empty());
    QCOMPARE(rig.messages.boxes.front().buttons, Buttons::OKCancel);
    QVERIFY2(rig.messages.boxes.front().text.find("walk.ini") != std::string::npos, rig.messages.boxes.front().text.c_str());
    QCOMPARE(rig.folder.read("walk.ini"), std::string("an earlier INI"));
    QVERIFY(!rig.folder.exists("walk.pov"));
    // The question is the first box; the notice of the cancellation has to appear exactly once.
    QCOMPARE(rig.boxesWith("Cancelled by User"), 1);
}

// As Convert refuses a folder that has gone since it was chosen, so does the animation.
void WindowAnimationTest::animationIntoAFolderThatIsGoneIsRefused() {
    Rig rig;
    for (const char* name : {"walk_1.obj", "walk_2.obj"}) rig.folder.write(name, kSquare);
    rig.run.OutputFolder = rig.folder.file("gone");
    // Makes the Convert button run the animation, so this test covers the button where the others
    // use the menu entry.
    rig.window.setDefaultAction(DefaultAction::Animate);
    rig.open();
    rig.click("walk_1.obj");
    // Shift extends the selection from walk_1.obj to walk_2.obj.
    rig.click("walk_2.obj", Qt::ShiftModifier);
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    // The whole list of texts is compared, so a second box would fail the test too.
    QCOMPARE(rig.messages.texts(), std::vector<std::string>{"The output folder " + rig.folder.file("gone") +
                                                            " is not a folder that exists; choose another in Tools > "
                                                            "Options."});
    QCOMPARE(rig.messages.beeps, 1);
    // Only the two sources remain: neither a scene nor frames were written beside them instead.
    QCOMPARE(filesUnder(rig.folder.path()), (QStringList{"walk_1.obj", "walk_2.obj"}));
}

QTEST_MAIN(WindowAnimationTest)
#include "window_animation_test.moc"
