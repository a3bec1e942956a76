// The Tools entries that work on the imported mesh: enabled once it has faces, run as every run
// (busy, the result line), and what they change written by the next Export.
#include <QLabel>
#include <QtTest>

#include "tests/app/window/window_rig.h"

namespace marlquin::testing {

// Drives the window as a user would: files are written into the rig's folder, selected by a click,
// imported through the File menu, and then worked on by a Tools entry. The import has to come
// first, since it fills the store that the entries read and enables them. Results are checked in
// the store, in the result line and in the files an export leaves.
class ToolsEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void normalsCorrectedAreExported_data();
    void normalsCorrectedAreExported();
    void exportToObjWritesUnderTheSelectedName();
};

void ToolsEntriesTest::normalsCorrectedAreExported_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("obj");
    QTest::addColumn<QString>("line");
    // The first face names normal 1 at each corner; the second, 1// 3//1 4//, leaves it out at
    // two, hence 2.
    QTest::newRow("references") << "mnuToolsCorrectMissingNormalRefs"
                                << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1// 3//1 4//\n"
                                << "2 corners given normals; Export to POV writes them in every dialect";
    // No vn at all: two triangles of three corners give 6.
    QTest::newRow("normals") << "mnuToolsCorrctMissingNormals"
                             << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"
                             << "6 corners given normals; Export to POV writes them in every dialect";
}

void ToolsEntriesTest::normalsCorrectedAreExported() {
    QFETCH(QString, entry);
    QFETCH(QString, obj);
    QFETCH(QString, line);
    Rig rig;
    rig.run.MeshType = 1;
    rig.folder.write("a.obj", obj.toStdString());
    rig.open();
    auto* action = rig.window.findChild<QAction*>(entry);
    QVERIFY(action);
    QVERIFY(!action->isEnabled());
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();
    QVERIFY(action->isEnabled());
    action->trigger();
    QVERIFY(!rig.run.Busy);
    QCOMPARE(rig.window.lblResult->text(), line);
    QCOMPARE(rig.window.lblMissingNormals->text(), QString());
    QVERIFY(action->isEnabled());
    // Triangles are numbered from 1, and a corner's normal of 0 means it has none.
    for (int32_t t = 1; t <= rig.store.TriangleCount(); ++t)
        for (int k = 0; k < 3; ++k) QVERIFY(rig.store.corner(rig.store.Triangles[t], k).normal != 0);

    rig.window.mnuFileExportPOV->trigger();
    const std::string include = rig.folder.read("a.inc");
    // The line break before triangle{ matters: without it the search would also hit the tail of
    // smooth_triangle{.
    QVERIFY2(include.find("smooth_triangle{") != std::string::npos && include.find("\ntriangle{") == std::string::npos,
             include.c_str());
}

// The stored mesh written back as OBJ under the selected file's name: the source itself is
// refused and left as it was; another file is asked about, then written.
void ToolsEntriesTest::exportToObjWritesUnderTheSelectedName() {
    Rig rig;
    rig.folder.write("a.obj", kSquare);
    rig.folder.write("b.obj", "old");
    rig.open();
    QVERIFY(!rig.window.mnuToolsExportOBJ->isEnabled());
    rig.click("a.obj");
    rig.window.mnuFileImportOBJ->trigger();
    QVERIFY(rig.window.mnuToolsExportOBJ->isEnabled());
    rig.window.mnuToolsExportOBJ->trigger();
    QCOMPARE(rig.folder.read("a.obj"), std::string(kSquare));
    QVERIFY(!rig.messages.boxes.empty());
    QVERIFY2(rig.messages.boxes.back().text.find("the output a.obj is the source") != std::string::npos, rig.messages.boxes.back().text.c_str());

    // Selecting b.obj changes the target name, while the store still holds the mesh of a.obj. No
    // answer is queued for the overwrite question, so the test relies on the rig's default letting
    // the write proceed.
    rig.click("b.obj");
    rig.window.mnuToolsExportOBJ->trigger();
    const std::string written = rig.folder.read("b.obj");
    // Corners are position/texture/normal: both triangles share the edge from 1 to 3 and normal 1.
    QVERIFY2(written.find("usemtl paint\r\nf 1/1/1 2/2/1 3/3/1\r\nf 1/1/1 3/3/1 4/4/1\r\n") != std::string::npos, written.c_str());
    QCOMPARE(rig.window.lblResult->text().left(5), QStringLiteral("b.obj"));
}

}  // namespace marlquin::testing

QTEST_MAIN(marlquin::testing::ToolsEntriesTest)
#include "tools_entries_test.moc"
