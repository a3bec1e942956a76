/*
 * Lays out one dialog that serves both as splash and as about box, and switches it between the two
 * states. The constructor builds the full form; the splash is the same form without its title bar
 * and cut off at the lower divider. SplashOn and SplashOff bracket the program's start, with the
 * timer holding the second back, while ShowAbout restores the full form and runs it modally.
 * Changing the parent or the window flags hides a Qt window, so both are done before it is shown.
 */
#include "about/splash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "about/system_info.h"
#include "about/version_info.h"
#include "ui/place.h"
#include "platform/userinfo.h"

namespace marlquin::about {
namespace {

constexpr double kWidth = 6360, kHeight = 4965;
constexpr double kSplashBottom = 3600;  // the lower divider: the splash ends here

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The place is in twips. The style fields come last with defaults, so a row names them only when
// it differs from plain, left-aligned text.
struct LabelDesign {
    const char* name;
    ui::TwipRect place;
    double points;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

// The labels of the form outside the user box, in their design places.
constexpr LabelDesign kLabels[] = {
    {"lblTitle", {1440, 135, 4815, 735}, 27.75, true, true},
    {"lblCompanyName", {1440, 720, 4815, 255}, 6.75},
    {"lblVersion", {1440, 960, 4815, 375}, 14.25},
    {"lblCopyright", {120, 1560, 6135, 255}, 8.25},
    {"lblTrademark", {120, 1800, 6135, 255}, 8.25},
    {"lblFileDescription", {120, 2040, 6135, 255}, 8.25},
    {"lblMisc0", {120, 2400, 6135, 255}, 8.25, true},
    {"lblPathEXE", {120, 3240, 6135, 255}, 8.25, true, false, Qt::AlignRight | Qt::AlignTop},
    {"lblWarning", {120, 3720, 4695, 1095}, 8.25},
};

// A name without a branch of its own gets the comments text, so a new row in kLabels needs a new
// branch here.
QString labelText(std::string_view name) {
    const VersionInfo& v = kVersion;
    if (name == "lblTitle") return qtext(v.title);
    if (name == "lblCompanyName") return v.companyName.empty() ? QString() : "A product of " + qtext(v.companyName);
    if (name == "lblVersion") return qtext(versionText(v) + buildWidthText());
    if (name == "lblCopyright") return qtext(v.legalCopyright);
    if (name == "lblTrademark") return qtext(v.legalTrademarks);
    if (name == "lblFileDescription") return qtext(v.fileDescription);
    if (name == "lblMisc0") return QStringLiteral("This product is licensed to:");
    if (name == "lblPathEXE") {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        return program.absolutePath() + "/" + program.fileName() + " ";
    }
    return qtext(v.comments);  // lblWarning
}

// Where a top-aligned label's letters stand, from the top of the highest to the bottom of the
// lowest.
QRect inkOf(const QLabel& label) {
    // The tight rectangle is measured from the baseline, so its top is negative for letters above
    // it. With a label at y 9, an ascent of 40 and an ink top of -30, the letters start at 9 + 40
    // - 30 = 19. This holds for one line of text at the top of its label.
    const QFontMetrics metrics(label.font());
    const QRect ink = metrics.tightBoundingRect(label.text());
    return QRect(label.x(), label.y() + metrics.ascent() + ink.top(), label.width(), ink.height());
}

QFont arial(double points, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace

AbSplash::AbSplash(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("About " + qtext(kVersion.title));
    auto place = [](QWidget* widget, const ui::TwipRect& r) { ui::placeInTwips(*widget, r); };

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setScaledContents(true);
    place(imgIcon, {120, 120, 1215, 1215});

    for (const LabelDesign& design : kLabels) {
        auto* label = new QLabel(labelText(design.name), this);
        label->setObjectName(design.name);
        label->setFont(arial(design.points, design.bold, design.italic));
        label->setAlignment(design.alignment);
        label->setWordWrap(std::string_view(design.name) == "lblWarning");
        place(label, design.place);
    }

    // The title's letters reach below where the company line was designed to start: each line of
    // the upper part goes under the letters of the one above it.
    const QLabel* above = nullptr;
    for (const char* name : {"lblTitle", "lblCompanyName", "lblVersion"}) {
        auto* line = findChild<QLabel*>(QString::fromLatin1(name));
        if (above) {
            // QRect's bottom is the last row inside it, hence the + 1. Letters ending at row 50
            // above a line whose letters start at 45 give an overlap of 6, and the line moves to
            // start at 51. The loop must go from top to bottom, since each line is measured where
            // its own move left it.
            const int overlap = inkOf(*above).bottom() + 1 - inkOf(*line).top();
            if (overlap > 0) line->move(line->x(), line->y() + overlap);
        }
        above = line;
    }

    for (auto [name, top] : {std::pair{"linDivide0", 1440.0}, std::pair{"linDivide1", kSplashBottom}}) {
        auto* line = new QFrame(this);
        line->setObjectName(name);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // QFrame draws a horizontal line at half its height, so a frame of 30 twips starting 15
        // higher puts the line at top itself: 1425 to 1455 for 1440.
        place(line, {120, top - 15, 6120, 30});
    }

    auto* Picture1 = new QFrame(this);
    Picture1->setObjectName("Picture1");
    Picture1->setFrameShape(QFrame::StyledPanel);
    place(Picture1, {120, 2640, 6135, 540});
    lblUserName = new QLabel(Picture1);
    lblUserName->setObjectName("lblUserName");
    lblUserInfo = new QLabel(Picture1);
    lblUserInfo->setObjectName("lblUserInfo");
    // These labels are children of Picture1, so their places count from its corner and not from
    // the dialog's.
    for (auto [label, top] : {std::pair{lblUserName, 0.0}, std::pair{lblUserInfo, 240.0}}) {
        label->setFont(arial(8.25));
        place(label, {120, top, 5895, 255});
    }

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    place(cmdOK, {4920, 3840, 1335, 375});
    cmdSysInfo = new QPushButton(tr("&System Info..."), this);
    cmdSysInfo->setObjectName("cmdSysInfo");
    place(cmdSysInfo, {4920, 4320, 1335, 375});
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(this); });

    Timer1.setSingleShot(true);
    Timer1.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5% early
    connect(&Timer1, &QTimer::timeout, &Timer1, &QTimer::stop);

    // Kept in pixels because setHeight needs it for centring even while the splash is shorter.
    FullHeight = ui::pixelsDown(*this, kHeight);
    setFixedSize(ui::pixelsAcross(*this, kWidth), FullHeight);
}

void AbSplash::SplashOn(QWidget* frmParent, int MinDisplay, const std::string& lUserName, const std::string& lUserInfo) {
    // A second call while the splash is up changes nothing: neither the user shown nor the minimum
    // time.
    if (isVisible()) return;
    showIconOf(frmParent);
    setButtonsEnabled(false);
    if (MinDisplay > 0) Timer1.start(MinDisplay);
    showUser(lUserName, lUserInfo);
    // setParent without flags would turn the dialog into a plain child widget inside its parent;
    // passing the present flags keeps it a window. HideTitleBar comes after it and saves those
    // flags for later.
    setParent(frmParent, windowFlags());
    HideTitleBar();
    // The warning starts at 3720 twips and the buttons at 3840 and 4320, all below 3600, so the
    // cut hides them without touching their own visibility.
    setHeight(ui::pixelsDown(*this, kSplashBottom));
    show();
    // Paints at once, without waiting for the event loop, to which the caller may not return for a
    // while.
    repaint();
}

// The wait sleeps between events, and the timer's own timeout wakes it for the last time. Hiding
// comes before the title bar and the full height are restored, so the user does not see the splash
// grow into the about box.
void AbSplash::SplashOff() {
    if (!isVisible()) return;
    while (Timer1.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    hide();
    RestoreTitleBar();
    setHeight(FullHeight);
}

// Both states are set in full here, whatever the dialog showed before: a title bar hidden by the
// splash comes back, and the empty name brings the registered user. The parent is set before
// RestoreTitleBar, so the saved flags have the last word.
void AbSplash::ShowAbout(QWidget* owner) {
    showIconOf(owner);
    setButtonsEnabled(true);
    showUser("", "");
    setParent(owner, windowFlags());
    RestoreTitleBar();
    setHeight(FullHeight);
    exec();
}

void AbSplash::showIconOf(QWidget* owner) {
    const QIcon icon = owner ? owner->windowIcon() : QApplication::windowIcon();
    // An icon may hold only smaller pictures than asked for; the label's scaled contents stretch
    // them to its size.
    imgIcon->setPixmap(icon.pixmap(imgIcon->size()));
    setWindowIcon(icon);
}

void AbSplash::showUser(const std::string& lUserName, const std::string& lUserInfo) {
    // The name alone decides for both lines: with a name, the information is shown as given, even
    // when empty; without one, lUserInfo is ignored.
    const bool given = !lUserName.empty();
    lblUserName->setText(qtext(given ? lUserName : platform::registeredUserName()));
    lblUserInfo->setText(qtext(given ? lUserInfo : platform::registeredOrganisation().value_or("")));
}

// The buttons are off during the splash because SplashOff serves events: a click on OK would hide
// it before its time.
void AbSplash::setButtonsEnabled(bool enabled) {
    cmdOK->setEnabled(enabled);
    cmdSysInfo->setEnabled(enabled);
}

void AbSplash::HideTitleBar() {
    // Without this check a second call would save the frameless flags over the original ones, and
    // the title bar could not be brought back.
    if (TitleBarHidden) return;
    TitleBarHidden = true;
    SavedStyle = windowFlags();
    // The caption hints would override the frameless one. The owner is shown after the splash,
    // and a window manager keeps a window in front of its owner only once both are mapped: so
    // the splash keeps itself in front.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void AbSplash::RestoreTitleBar() {
    if (!TitleBarHidden) return;
    TitleBarHidden = false;
    setWindowFlags(SavedStyle);
}

// The client height, the window kept centred on its screen as it stands at its full height.
void AbSplash::setHeight(int height) {
    setFixedSize(width(), height);
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (shown == nullptr) return;
    const QRect area = shown->availableGeometry();
    // FullHeight, not height, sets the top edge, so splash and about box start at the same row:
    // with 1040 rows free and a full height of 331 the top is at (1040 - 331) / 2 = 354 for both.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - FullHeight) / 2);
}

}  // namespace marlquin::about
