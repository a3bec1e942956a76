// The about box of the window size controls, as both controls' AboutBox show it.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <functional>

#include "about/control_about.h"
#include "ui/twips.h"
#include "controls/hookmere.h"
#include "controls/trelliq.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

using namespace marlquin;
using marlquin::about::frmAbout;

namespace {

// Runs `look` on the modal box the call shows, then presses its OK button.
bool whileShown(const std::function<void()>& call, const std::function<void(frmAbout&)>& look) {
    bool seen = false;
    // Queued before the call, because the call blocks in the box's own event loop; the timer fires
    // inside that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = true;
        look(*box);
        // Pressing OK ends the modal loop, which lets call() below return.
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    call();
    return seen;
}

}  // namespace

// Qt Test runs initTestCase before the other slots, so the about box is registered before either
// control is asked to show it. The slots then cover the box as opened through the controls, its
// texts and measures, and its two ways out besides OK: the Escape key and the system information
// button's message.
class ControlAboutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { about::useAsControlAboutBox(); }

    void bothControlsShowItModalWithoutAnOwner() {
        controls::ContainerForm form;
        controls::Hookmere hookmere(form.siteFor("Hookmere1"));
        controls::Trelliq trelliq(form.siteFor("Trelliq1"));
        for (const std::function<void()>& aboutBox : {std::function<void()>([&] { hookmere.AboutBox(); }),
                                                      std::function<void()>([&] { trelliq.AboutBox(); })}) {
            // The result is carried out of the lambda and checked after it, since a failing
            // QVERIFY returns only from the function it stands in.
            bool ownerless = false;
            QVERIFY(whileShown(aboutBox, [&](frmAbout& box) { ownerless = box.isModal() && box.parentWidget() == nullptr; }));
            QVERIFY(ownerless);
        }
    }

    void textsAndPlaces() {
        frmAbout box;
        QCOMPARE(box.windowTitle(), QString("About Marlquin"));
        QCOMPARE(box.lblTitle->text(), QString("Marlquin"));
        QCOMPARE(box.lblTitle->font().pointSizeF(), 12.0);
        QCOMPARE(box.lblVersion->text(), QString("Version " MARLQUIN_VERSION));
        QVERIFY(box.lblDescription->text().startsWith("The \"Trelliq\" control makes setting the minimum"));
        QVERIFY(box.lblDescription->text().endsWith("(unlike some alternative methods)."));
        QCOMPARE(box.lblDisclaimer->text(), about::rightsLine());
        QVERIFY(box.lblDisclaimer->text().endsWith("Copyright \u00A9 2026 The Marlquin authors"));
        // The ampersand marks the letter that serves as the button's keyboard shortcut, so it
        // belongs to the text compared.
        QCOMPARE(box.cmdOK->text(), QString("&OK"));
        QVERIFY(box.cmdOK->isDefault());
        QCOMPARE(box.cmdSysInfo->text(), QString("&System Info..."));
        const double dpi = box.logicalDpiX();
        // A twip is 1/1440 inch, so at 96 dpi the box measures 382 by 237 pixels. Width and height
        // are converted with their own resolutions, as a screen's two can differ.
        QCOMPARE(box.size(), QSize(ui::twipsToPixels(5730, dpi), ui::twipsToPixels(3555, box.logicalDpiY())));
        QCOMPARE(box.cmdOK->geometry().left(), ui::twipsToPixels(4245, dpi));
    }

    void escapeClosesIt() {
        frmAbout box;
        // exec() blocks, so the key press has to be queued first and reaches the box once its loop
        // runs.
        QTimer::singleShot(0, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
        QCOMPARE(box.exec(), int(QDialog::Rejected));
    }

    void systemInfoWithoutAToolGivesTheSharedMessage() {
        testing::TempFolder folder;
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", folder.path().c_str(), 1);
        // Must exist before the click, so that the message is recorded here.
        testing::ScriptedMessages messages;
        frmAbout box;
        QTest::mouseClick(box.cmdSysInfo, Qt::LeftButton);
        ::setenv("PATH", saved.c_str(), 1);
        // PATH is restored ahead of these checks because a failing one leaves the function at
        // once, and later tests would inherit the changed value. Comparing the whole list also
        // proves that exactly one message came.
        QCOMPARE(messages.texts(), std::vector<std::string>{"System Information Is Unavailable At This Time"});
        QCOMPARE(messages.boxes[0].buttons, Buttons::OK);
        // Unlike the about box opened through a control, this message has an owner.
        QVERIFY(messages.boxes[0].owned);
    }
};

QTEST_MAIN(ControlAboutTest)
#include "control_about_test.moc"
