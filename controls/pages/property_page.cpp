/*
 * Holds what design-time pages share, and the dialog that shows one page. The dialog wires its
 * buttons first and then hands the selected controls to the page, which fills itself through the
 * virtual SelectionChanged. A user's edit arrives at edited(), which sets the changed flag once
 * the page has been painted, and the flag's signal enables Apply. Applying runs the page's
 * ApplyChanges and then clears the flag, which disables the button again.
 */
#include "controls/pages/property_page.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace marlquin::controls {

PropertyPage::PropertyPage(const QString& caption, double widthTwips, double heightTwips, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(caption);
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    // A twip is 1/1440 inch, so at 96 dpi a page of 4800 by 3600 twips comes to 320 by 240 pixels.
    setFixedSize(ui::twipsToPixels(widthTwips, logicalDpiX()), ui::twipsToPixels(heightTwips, logicalDpiY()));
}

void PropertyPage::setSelectedControls(std::vector<UserControl*> controls) {
    selected_ = std::move(controls);
    SelectionChanged();
}

void PropertyPage::setChanged(bool changed) {
    // Signals only a real change, so a run of keystrokes emits once.
    if (changed == changed_) return;
    changed_ = changed;
    emit changedChanged(changed);
}

void PropertyPage::paintEvent(QPaintEvent* event) {
    PagePainted = true;
    QWidget::paintEvent(event);
}

void PropertyPage::place(QWidget* child, ui::TwipRect r) const {
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    child->setGeometry(ui::twipsToPixels(r.left, dpiX), ui::twipsToPixels(r.top, dpiY),
                       ui::twipsToPixels(r.width, dpiX), ui::twipsToPixels(r.height, dpiY));
}

QGroupBox* PropertyPage::frame(const char* name, const char* title, ui::TwipRect rect) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    place(box, rect);
    return box;
}

QLabel* PropertyPage::warning(const char* text, ui::TwipRect rect) {
    auto* label = new QLabel(text, this);
    label->setObjectName("lblWarning");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->hide();
    place(label, rect);
    return label;
}

std::array<QRadioButton*, 2> PropertyPage::options(QGroupBox* frame, const char* name,
                                                   std::array<const char*, 2> captions,
                                                   std::array<ui::TwipRect, 2> rects, std::function<void(int)> clicked) {
    std::array<QRadioButton*, 2> buttons{};
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QRadioButton(captions[i], frame);
        buttons[i]->setObjectName(QString("%1%2").arg(name).arg(i));
        place(buttons[i], rects[i]);
        // clicked, unlike toggled, is not emitted by setChecked, so filling the page through
        // showOption does not call back. The lambda copies the callback and the index because both
        // end with this function.
        connect(buttons[i], &QRadioButton::clicked, this, [clicked, i] { clicked(i); });
    }
    return buttons;
}

void PropertyPage::showOption(const std::array<QRadioButton*, 2>& buttons, std::int32_t index) {
    const bool shown = index == 0 || index == 1;
    for (QRadioButton* button : buttons) button->setAutoExclusive(shown);  // else none could be unchecked
    for (int i = 0; i < 2; ++i) buttons[i]->setChecked(shown && i == index);
    // With index 5, for example, both buttons are unchecked by now. Exclusivity returns so that a
    // click on one button unchecks the other again.
    for (QRadioButton* button : buttons) button->setAutoExclusive(true);
}

void PropertyPage::edited() {
    if (PagePainted) setChanged(true);
}

PropertyPageSite::PropertyPageSite(PropertyPage* page, std::vector<UserControl*> selected, QWidget* parent)
    : QDialog(parent), page_(page) {
    setWindowTitle(tr("Property Pages"));
    auto* tabs = new QTabWidget(this);
    // addTab reparents the page into the tab widget, so it is deleted together with the dialog.
    tabs->addTab(page, page->windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    apply_ = buttons->button(QDialogButtonBox::Apply);
    apply_->setText(tr("&Apply"));
    apply_->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(page, &PropertyPage::changedChanged, apply_, &QPushButton::setEnabled);
    connect(apply_, &QPushButton::clicked, this, &PropertyPageSite::apply);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // After an Apply with no later edit the flag is clear, and OK just closes.
        if (page_->Changed()) apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last: the signals are connected by now, and the page is fully constructed, so the
    // virtual SelectionChanged reaches the derived page.
    page->setSelectedControls(std::move(selected));
}

void PropertyPageSite::apply() {
    // If ApplyChanges throws, the flag stays set and Apply stays enabled.
    page_->ApplyChanges();
    page_->setChanged(false);
}

}  // namespace marlquin::controls
