#pragma once
// A design-time property page and the small site that shows it: the site hands the page the
// selected controls, keeps the page's changed flag on its Apply button, and applies.
#include <QDialog>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/twips.h"
#include "controls/control_framework.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace marlquin::controls {

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    // A page of the given design size in twips.
    PropertyPage(const QString& caption, double widthTwips, double heightTwips, QWidget* parent = nullptr);

    // Sets the selection and fills the page from it (never an edit).
    void setSelectedControls(std::vector<UserControl*> controls);
    const std::vector<UserControl*>& SelectedControls() const { return selected_; }
    bool Changed() const { return changed_; }
    void setChanged(bool changed);
    // Writes the page's edits to every selected control.
    virtual void ApplyChanges() = 0;
    bool pagePainted() const { return PagePainted; }

signals:
    void changedChanged(bool changed);

protected:
    virtual void SelectionChanged() = 0;
    void paintEvent(QPaintEvent* event) override;
    // Places a child of the page or of one of its frames at its design rectangle.
    void place(QWidget* child, ui::TwipRect rect) const;
    QGroupBox* frame(const char* name, const char* title, ui::TwipRect rect);
    // The hidden warning shown when several controls are selected.
    QLabel* warning(const char* text, ui::TwipRect rect);
    // Two option buttons in a frame, named name0 and name1; a click reports the button's index.
    std::array<QRadioButton*, 2> options(QGroupBox* frame, const char* name, std::array<const char*, 2> captions,
                                         std::array<ui::TwipRect, 2> rects, std::function<void(int)> clicked);
    // Checks the button of that index, or none when the index is neither button's.
    static void showOption(const std::array<QRadioButton*, 2>& buttons, std::int32_t index);
    // An edit counts only once the page has been painted: filling it does not.
    void edited();

    bool PagePainted = false;

private:
    std::vector<UserControl*> selected_;
    bool changed_ = false;
};

class PropertyPageSite : public QDialog {
    Q_OBJECT
public:
    // Shows `page` (owned from now on) for the selected controls.
    PropertyPageSite(PropertyPage* page, std::vector<UserControl*> selected, QWidget* parent = nullptr);

    PropertyPage* page() const { return page_; }
    QPushButton* applyButton() const { return apply_; }
    void apply();

private:
    PropertyPage* page_;
    QPushButton* apply_;
};

}  // namespace marlquin::controls
