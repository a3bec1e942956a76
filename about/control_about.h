#pragma once
// frmAbout: the about box of the window size controls, shown modal by their AboutBox. It shares
// the system information tool with the program's own about box (about/system_info.h).
#include <QDialog>

class QLabel;
class QPushButton;

namespace marlquin::about {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    void StartSysInfo();

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rights line: its own prefix, then the program's rights notice.
QString rightsLine();

// Makes frmAbout the box that the controls' AboutBox shows, modal and without an owner.
void useAsControlAboutBox();

}  // namespace marlquin::about
