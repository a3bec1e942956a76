// A run of several files in the window where one file fails and the user cancels during another:
// the box at the end counts the files converted and names each one that failed or was not
// converted, and only those converted are written.
#include <QPushButton>
#include <QtTest>

#include "tests/app/window/window_rig.h"

namespace marlquin::testing {

class RunOfSeveralTest : public QObject {
    Q_OBJECT
private slots:
    void aCancelAfterAFailureNamesEachOutcome_data();
    void aCancelAfterAFailureNamesEachOutcome();
};

// Each file is good (a square), bad (a vertex of two numbers) or large (cancelled while it is
// read); the files after a cancel are never reached.
void RunOfSeveralTest::aCancelAfterAFailureNamesEachOutcome_data() {
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("summary");
    QTest::newRow("good, bad, cancelled, unreached") << "gblg" << "1 of 4 files converted; failed: b.obj; not converted: c.obj, d.obj";
    QTest::newRow("bad, cancelled") << "bl" << "0 of 2 files converted; failed: a.obj; not converted: b.obj";
    QTest::newRow("bad, good, cancelled") << "bgl" << "1 of 3 files converted; failed: a.obj; not converted: c.obj";
}

void RunOfSeveralTest::aCancelAfterAFailureNamesEachOutcome() {
    QFETCH(QString, kinds);
    QFETCH(QString, summary);
    Rig rig;
    const std::string large = largeStrip(kLargeQuads);
    std::string cancelled, failed;
    for (int i = 0; i < kinds.size(); ++i) {
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".obj";
        const char kind = kinds[i].toLatin1();
        rig.folder.write(name, kind == 'g' ? std::string(kSquare) : kind == 'b' ? std::string("v 0 0 0\nv 1 2\n") : large);
        if (kind == 'l') cancelled = name;
        if (kind == 'b') failed = rig.folder.file(name);
    }
    rig.open();
    rig.click("a.obj");
    rig.click((std::string(1, static_cast<char>('a' + kinds.size() - 1)) + ".obj").c_str(), Qt::ShiftModifier);
    rig.window.afterProgress = [&] {
        if (!rig.run.Busy || !rig.run.AppTitle.starts_with("Reading " + cancelled)) return;
        rig.window.afterProgress = nullptr;
        rig.window.cmdCancel->click();
    };
    QTest::mouseClick(rig.window.cmdConvertOBJtoUVPOVmesh, Qt::LeftButton);
    QVERIFY(!rig.run.Busy);
    QCOMPARE(rig.boxesWith(summary.toStdString()), 1);
    for (const ShownBox& box : rig.messages.boxes)
        if (box.text == summary.toStdString()) {
            QVERIFY2(box.details.find(failed + ":2: vertex statement needs 3 numbers") != std::string::npos, box.details.c_str());
            QCOMPARE(box.icon, Icon::Exclamation);
        }
    for (int i = 0; i < kinds.size(); ++i) {
        const std::string base(1, static_cast<char>('a' + i));
        const bool converted = kinds[i] == 'g' && kinds.indexOf('l') > i;
        QCOMPARE(rig.folder.exists(base + ".pov"), converted);
    }
}

}  // namespace marlquin::testing

QTEST_MAIN(marlquin::testing::RunOfSeveralTest)
#include "run_of_several_test.moc"
