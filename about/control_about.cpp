/*
 * Builds the about box in its constructor, with every place given in twips and turned into pixels
 * for the screen at hand, so the layout follows the display's resolution. The labels and buttons
 * are children of the dialog, which deletes them. The separator is no widget: the paint handler
 * draws it afresh each time. The box reaches its users through the hook installed at the end,
 * which makes a new box for each showing.
 */
#include "about/control_about.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "about/system_info.h"
#include "about/version_info.h"
#include "ui/place.h"
#include "controls/control_framework.h"

namespace marlquin::about {
namespace {

// In twips, 1440 to the inch: at 96 dots per inch a pixel is 15 twips, so the box is 382 by 237
// pixels.
constexpr double kWidth = 5730, kHeight = 3555;
constexpr double kLeft = 2340, kTop = 1935;

const char* const kDescription =
    "The \"Trelliq\" control makes setting the minimum and maximum sizes of any window easy - be it a form or a "
    "control etc. The result is smooth and professional on ANY video card (unlike some alternative methods).";

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* label(const char* name, const QString& text, const ui::TwipRect& place, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::placeInTwips(*l, place);
    return l;
}

QFont fontOf(const char* family, double points) {
    QFont f{QString::fromLatin1(family)};
    f.setPointSizeF(points);
    return f;
}

}  // namespace

QString rightsLine() { return "The window size controls are part of Marlquin. " + qtext(kVersion.legalCopyright); }

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("About " + qtext(kVersion.title));
    setWindowIcon(QApplication::windowIcon());

    picIcon = label("picIcon", QString(), {240, 240, 300, 300}, this);
    const QPixmap icon = QApplication::windowIcon().pixmap(32, 32);
    picIcon->setPixmap(icon);
    // Without an application icon the label keeps its design size of 300 by 300 twips, not the
    // empty size of a null pixmap.
    if (!icon.isNull()) picIcon->resize(icon.size());  // it sizes itself to its picture

    lblTitle = label("lblTitle", qtext(kVersion.title), {1050, 240, 3885, 480}, this);
    lblTitle->setFont(fontOf("Comic Sans MS", 12));
    lblVersion = label("lblVersion", qtext(versionText()), {1050, 780, 3885, 225}, this);
    lblDescription = label("lblDescription", kDescription, {120, 1125, 5445, 1170}, this);
    lblDescription->setWordWrap(true);
    lblDisclaimer = label("lblDisclaimer", rightsLine(), {255, 2625, 3870, 825}, this);
    lblDisclaimer->setFont(fontOf("Times New Roman", 9.75));
    lblDisclaimer->setWordWrap(true);

    cmdOK = new QPushButton(tr("&OK"), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);  // Esc closes a dialog too: it is also the cancel button
    ui::placeInTwips(*cmdOK, {4245, 2640, 1260, 345});
    cmdSysInfo = new QPushButton(tr("&System Info..."), this);
    cmdSysInfo->setObjectName("cmdSysInfo");
    ui::placeInTwips(*cmdSysInfo, {4260, 3075, 1245, 345});
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    setFixedSize(ui::pixelsAcross(*this, kWidth), ui::pixelsDown(*this, kHeight));
    // The dialog is a window of its own, so this is a place on the desktop even when there is a
    // parent.
    move(ui::pixelsAcross(*this, kLeft), ui::pixelsDown(*this, kTop));
}

// Within the class the bare name finds this member, which hides the free function; the qualifier
// reaches the latter. The box passes itself as the owner of the message shown on failure.
void frmAbout::StartSysInfo() { about::StartSysInfo(this); }

// The etched separator: a grey line with a white one two twips below it.
void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    auto x = [this](double twips) { return ui::pixelsAcross(*this, twips); };
    auto y = [this](double twips) { return ui::pixelsDown(*this, twips); };
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawLine(x(90), y(2445), x(5654), y(2445));
    painter.setPen(QPen(Qt::white, 2));
    // With 15 twips to the pixel the grey line is at 163 and the white one at 164 + 1 = 165. A pen
    // two pixels wide covers rows 164 and 165 there, so the white lies directly under the grey and
    // leaves it visible.
    painter.drawLine(x(105), y(2460) + 1, x(5654), y(2460) + 1);
}

void useAsControlAboutBox() {
    // The box can live on the stack because exec returns only once it is closed. The lambda
    // captures nothing, so it may be kept for the program's whole life.
    controls::installControlAboutBox([] {
        frmAbout box;
        box.exec();
    });
}

}  // namespace marlquin::about
