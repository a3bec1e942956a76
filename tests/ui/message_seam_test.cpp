// The real message boxes behind the seam: each button the user presses comes back as its answer.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "ui/message_seam.h"

using namespace marlquin;

// The enums travel through QVariant between the data table and QFETCH, which needs them known as
// metatypes.
Q_DECLARE_METATYPE(marlquin::Buttons)
Q_DECLARE_METATYPE(marlquin::Answer)

namespace {

// Presses a button of the box once it is up; Escape when press is NoButton.
void pressWhenShown(QMessageBox::StandardButton press) {
    // box.exec() blocks its caller, so the press has to be queued beforehand. The zero timer fires
    // once an event loop runs, and here that is the loop exec() starts, when the box is already
    // the active modal widget.
    QTimer::singleShot(0, [press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(press)->click();
    });
}

}  // namespace

class MessageSeamTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the button set, the button to press and the expected answer. NoButton in the
    // press column stands for the Escape key, so the fourth row expects Cancel without a click.
    void eachButtonGivesItsAnswer_data() {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("OK") << Buttons::OK << QMessageBox::Ok << Answer::OK;
        QTest::newRow("OK of OK/Cancel") << Buttons::OKCancel << QMessageBox::Ok << Answer::OK;
        QTest::newRow("Cancel of OK/Cancel") << Buttons::OKCancel << QMessageBox::Cancel << Answer::Cancel;
        QTest::newRow("Esc in OK/Cancel") << Buttons::OKCancel << QMessageBox::NoButton << Answer::Cancel;
        QTest::newRow("Yes") << Buttons::YesNo << QMessageBox::Yes << Answer::Yes;
        QTest::newRow("No") << Buttons::YesNo << QMessageBox::No << Answer::No;
    }
    void eachButtonGivesItsAnswer() {
        QFETCH(Buttons, buttons);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(Answer, answer);
        // This must come before showMessage, which does not return until the box is answered.
        pressWhenShown(press);
        QCOMPARE(ui::showMessage(nullptr, "File \"a.inc\" already exists. Overwrite files?", buttons), answer);
    }
};

QTEST_MAIN(MessageSeamTest)
#include "message_seam_test.moc"
