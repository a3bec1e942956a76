#pragma once
// A design-time property page and the small site that shows it: the site hands the page the
// selected controls, keeps the page's changed flag on its Apply button, and applies.
#include <QDialog>
#include <QWidget>
#include <vector>

#include "app/ui/twips.h"
#include "controls/control_framework.h"

class QPushButton;
class QTabWidget;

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
    // Places a child of `parent` (the page or a frame) at its design rectangle.
    void place(QWidget* child, ui::TwipRect rect) const;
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
