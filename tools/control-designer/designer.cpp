// marlquin-control-designer: a developer's stand-in for a form designer. Its window is a form
// holding three Hookmere and three Trelliq controls in design mode; the selected ones open their
// property page on the page site, and the form's stored data shows what they would save.
//   marlquin-control-designer                      the stand-in form
//   marlquin-control-designer --screenshots DIR    the pages and the about box as PNG files
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "about/control_about.h"
#include "ui/twips.h"
#include "ui/window_bridge.h"
#include "controls/hookmere.h"
#include "controls/pages/hookmere_pp.h"
#include "controls/pages/trelliq_pp.h"
#include "controls/trelliq.h"

namespace marlquin::controls {
namespace {

// The rows of list_ and the entries of controls_ share one order, Hookmere first and then Trelliq,
// and the row number is used as the index into controls_. Row 3 is therefore Trelliq1 and
// controls_[3]. Adding, sorting or removing on one side alone would pair names with the wrong
// controls.
class StandInForm : public QMainWindow {
public:
    StandInForm() {
        setWindowTitle(QStringLiteral("Stand-in Form - Marlquin control designer"));
        // Design mode and the screen's measurements are in place before the first site is taken,
        // so no control is built on a form that lacks them.
        form_.userMode = false;
        form_.screen = screenMetrics();
        // The handle is fetched when the member is read, not here; the first request is what
        // creates the window's bridge.
        form_.addMember("hwnd", [this](MemberArgs) { return std::intptr_t{ui::windowHandle(*this)}; });
        for (int i = 1; i <= 3; ++i) {
            auto hookmere = std::make_unique<Hookmere>(form_.siteFor("Hookmere" + std::to_string(i)));
            hookmere->InitProperties();
            controls_.push_back(std::move(hookmere));
        }
        for (int i = 1; i <= 3; ++i) {
            auto trelliq = std::make_unique<Trelliq>(form_.siteFor("Trelliq" + std::to_string(i)));
            trelliq->InitProperties();
            controls_.push_back(std::move(trelliq));
        }

        auto* central = new QWidget(this);
        list_ = new QListWidget(central);
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Same order and counts as the two loops that filled controls_.
        for (int i = 1; i <= 3; ++i) list_->addItem(QString("Hookmere%1").arg(i));
        for (int i = 1; i <= 3; ++i) list_->addItem(QString("Trelliq%1").arg(i));
        auto* properties = new QPushButton(tr("&Properties..."), central);
        auto* aboutBox = new QPushButton(tr("&About..."), central);
        stored_ = new QPlainTextEdit(central);
        stored_->setReadOnly(true);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(properties);
        buttons->addWidget(aboutBox);
        auto* layout = new QVBoxLayout(central);
        layout->addWidget(list_);
        layout->addLayout(buttons);
        layout->addWidget(stored_);
        setCentralWidget(central);
        resize(420, 480);

        // openPages picks the page from the first control alone, so a mixed selection must not
        // reach it. Hookmere1 with Hookmere3 enables the button; Hookmere1 with Trelliq1, or an
        // empty selection, disables it.
        auto selectionIsOneKind = [this, properties] {
            const std::vector<UserControl*> chosen = selected();
            bool oneKind = !chosen.empty();
            for (UserControl* c : chosen) oneKind = oneKind && isHookmere(c) == isHookmere(chosen.front());
            properties->setEnabled(oneKind);
        };
        connect(list_, &QListWidget::itemSelectionChanged, this, selectionIsOneKind);
        connect(properties, &QPushButton::clicked, this, [this] {
            // exec() blocks until the page site closes, and the temporary site is destroyed at the
            // end of this statement, so the stored text is rebuilt from what the controls hold
            // afterwards.
            openPages(selected())->exec();
            showStoredForm();
        });
        connect(aboutBox, &QPushButton::clicked, this, [this] {
            const std::vector<UserControl*> chosen = selected();
            // This button stays enabled without a selection, so the empty case is handled here.
            // With several controls selected, the topmost one answers.
            if (chosen.empty()) return;
            if (auto* h = dynamic_cast<Hookmere*>(chosen.front())) h->AboutBox();
            if (auto* t = dynamic_cast<Trelliq*>(chosen.front())) t->AboutBox();
        });
        // No selection signal has come yet, so both views are brought up to date by hand: the
        // properties button starts disabled and the stored text starts filled.
        selectionIsOneKind();
        showStoredForm();
    }

    // The page of the first control's kind, on a site of its own, for these controls.
    std::unique_ptr<PropertyPageSite> openPages(std::vector<UserControl*> chosen) {
        // The list must not be empty, as front() is read without a check. The kind is decided
        // before the list is moved into the site.
        PropertyPage* page = isHookmere(chosen.front()) ? static_cast<PropertyPage*>(new HookmerePP)
                                                        : static_cast<PropertyPage*>(new TrelliqPP);
        return std::make_unique<PropertyPageSite>(page, std::move(chosen), this);
    }

    // Takes controls in form order and stops at count: for Hookmere, a count of 1 gives Hookmere1
    // and a count of 3 gives all three. If fewer exist, the result is shorter. The pointers stay
    // owned by controls_.
    std::vector<UserControl*> firstOfKind(bool hookmeres, std::size_t count) const {
        std::vector<UserControl*> some;
        for (const auto& c : controls_)
            if (isHookmere(c.get()) == hookmeres && some.size() < count) some.push_back(c.get());
        return some;
    }

private:
    // The form holds two kinds, so a control that is not a Hookmere is treated as a Trelliq.
    static bool isHookmere(const UserControl* c) { return dynamic_cast<const Hookmere*>(c) != nullptr; }

    // Goes by row, not by the order of clicking, so front() is the topmost selected control.
    std::vector<UserControl*> selected() const {
        std::vector<UserControl*> chosen;
        for (int row = 0; row < list_->count(); ++row)
            if (list_->item(row)->isSelected()) chosen.push_back(controls_[static_cast<std::size_t>(row)].get());
        return chosen;
    }

    // What the form would save: each control's stored properties, those at their defaults left out.
    void showStoredForm() {
        QString text;
        for (int row = 0; row < list_->count(); ++row) {
            // A new bag for each row keeps one control's values out of the next one's line. A
            // control that writes nothing still gets its line, with just the name and a colon.
            PropertyBag bag;
            UserControl* c = controls_[static_cast<std::size_t>(row)].get();
            if (auto* h = dynamic_cast<Hookmere*>(c)) h->WriteProperties(bag);
            if (auto* t = dynamic_cast<Trelliq*>(c)) t->WriteProperties(bag);
            text += list_->item(row)->text() + ":";
            for (const auto& [name, value] : bag.values()) text += QString(" %1=%2").arg(QString::fromStdString(name)).arg(value);
            text += "\n";
        }
        stored_->setPlainText(text);
    }

    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so a screen 1920 pixels wide measures 28800
    // twips. Without a primary screen the width and height keep the defaults of ScreenMetrics.
    ScreenMetrics screenMetrics() const {
        ScreenMetrics metrics;
        metrics.twipsPerPixelX = static_cast<float>(ui::kTwipsPerInch / logicalDpiX());
        metrics.twipsPerPixelY = static_cast<float>(ui::kTwipsPerInch / logicalDpiY());
        if (const QScreen* shown = QApplication::primaryScreen()) {
            metrics.widthTwips = shown->geometry().width() * double(metrics.twipsPerPixelX);
            metrics.heightTwips = shown->geometry().height() * double(metrics.twipsPerPixelY);
        }
        return metrics;
    }

    // Declared before controls_ so that it is destroyed after them: the controls were built on
    // sites taken from this form.
    ContainerForm form_;
    std::vector<std::unique_ptr<UserControl>> controls_;
    // Qt's parent and child ownership deletes this widget and the next, so the pointers are plain.
    QListWidget* list_;
    QPlainTextEdit* stored_;
};

// The window with the frame the window manager draws around it, as it stands on the screen; a
// screen that cannot be read (no window system) gives the window alone.
bool saveShown(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    // Being exposed does not mean the frame and contents are fully drawn, so the picture waits a
    // little longer.
    QTest::qWait(200);
    const QRect frame = window.frameGeometry();
    QPixmap picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (picture.isNull()) picture = window.grab();
    // A window that was never exposed is not saved, even if a picture was obtained.
    const bool saved = exposed && picture.save(folder.filePath(name));
    if (!saved) qWarning("%s: %s", qPrintable(name), exposed ? "cannot be saved" : "was never shown");
    return saved;
}

// The pages are owned by the form, which is shown first as it is when a developer opens them.
int takeScreenshots(StandInForm& form, const QDir& folder) {
    form.show();
    bool saved = QTest::qWaitForWindowExposed(&form);
    for (bool hookmeres : {true, false}) {
        for (std::size_t count : {std::size_t{1}, std::size_t{3}}) {
            // The site lives for one pass, so its window is gone before the next one is
            // photographed.
            auto site = form.openPages(form.firstOfKind(hookmeres, count));
            const QString name = QString(hookmeres ? "hookmere-page" : "trelliq-page") + (count > 1 ? "-several" : "");
            // saveShown stands on the left of && so that it still runs after an earlier failure;
            // one bad picture changes the exit code but does not skip the rest.
            saved = saveShown(*site, folder, name + ".png") && saved;
        }
    }
    about::frmAbout box;
    saved = saveShown(box, folder, "control-about.png") && saved;
    return saved ? 0 : 1;
}

}  // namespace
}  // namespace marlquin::controls

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/marlquin/marlquin.png")));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the property pages of the window size controls."));
    parser.addHelpOption();
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("Save the pages and the about box as PNG files in <folder>."),
                                         QStringLiteral("folder"));
    parser.addOption(screenshots);
    // process() ends the program itself for --help and for unknown options.
    parser.process(app);

    marlquin::about::useAsControlAboutBox();
    marlquin::controls::StandInForm form;
    if (parser.isSet(screenshots)) {
        const QDir folder(parser.value(screenshots));
        // mkpath also succeeds when the folder already exists; a failure ends the program before a
        // window is shown.
        if (!QDir().mkpath(folder.path())) return 1;
        return marlquin::controls::takeScreenshots(form, folder);
    }
    form.show();
    return app.exec();
}
