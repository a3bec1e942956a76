#pragma once
// The program's splash screen, which is also its about box. As a splash it has no title bar, ends
// at its lower divider and stays up at least a given time; as the about box it is shown whole and
// modal. It is made once and only hidden, never closed for good. Showing it makes it a child of
// the window it is shown for, which deletes it with itself: make it with new, or let it go first.
#include <QDialog>
#include <QTimer>
#include <string>

class QLabel;
class QPushButton;

namespace marlquin::about {

class AbSplash : public QDialog {
    Q_OBJECT

public:
    explicit AbSplash(QWidget* parent = nullptr);

    // Shows the splash, owned by frmParent, unless it is up already. SplashOff then waits until
    // MinDisplay milliseconds have passed. With lUserName "" the registered user is shown.
    void SplashOn(QWidget* frmParent, int MinDisplay, const std::string& lUserName, const std::string& lUserInfo);
    // Serves events until the minimum time has passed, then hides the splash.
    void SplashOff();
    // The about box, modal, owned by owner; returns when it is closed.
    void ShowAbout(QWidget* owner);

    bool titleBarHidden() const { return TitleBarHidden; }

private:
    void showIconOf(QWidget* owner);
    void showUser(const std::string& lUserName, const std::string& lUserInfo);
    void setButtonsEnabled(bool enabled);
    void HideTitleBar();
    void RestoreTitleBar();
    void setHeight(int pixels);

    QLabel* imgIcon;
    QLabel* lblUserName;
    QLabel* lblUserInfo;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
    QTimer Timer1;
    int FullHeight = 0;
    bool TitleBarHidden = false;
    Qt::WindowFlags SavedStyle;
};

}  // namespace marlquin::about
