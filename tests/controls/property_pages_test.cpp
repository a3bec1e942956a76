// The two property pages on their site, with one and with three controls of a stand-in form
// selected, driven as a developer would: clicks and typing after the page is painted.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "controls/hookmere.h"
#include "controls/pages/hookmere_pp.h"
#include "controls/pages/trelliq_pp.h"
#include "controls/trelliq.h"

using namespace marlquin::controls;
namespace winmsg = marlquin::winmsg;

namespace {

// Answers 1 to whatever it gets, so a sender that receives 1 knows its message came through to
// this procedure.
winmsg::LResult standInProc(winmsg::Hwnd, std::uint32_t, winmsg::WParam, winmsg::LParam) { return 1; }

// A form being designed, with a window of its own and three controls of each kind.
struct StandInForm {
    // Declared first and so destroyed last, because the controls below are built on its sites.
    ContainerForm form;
    winmsg::Hwnd hwnd = winmsg::createWindow(standInProc);
    std::vector<std::unique_ptr<Hookmere>> hookmeres;
    std::vector<std::unique_ptr<Trelliq>> trelliqs;

    StandInForm() {
        form.userMode = false;
        // A Trelliq set to the parent window asks the form for this member to learn which window
        // to hook.
        form.addMember("hwnd", [this](MemberArgs) { return std::intptr_t{hwnd}; });
        winmsg::WindowPlacement placement;
        placement.rcNormalPosition = {0, 0, 600, 400};
        winmsg::setWindowPlacement(hwnd, &placement);
        for (int i = 1; i <= 3; ++i) {
            hookmeres.push_back(std::make_unique<Hookmere>(form.siteFor("Hookmere" + std::to_string(i))));
            hookmeres.back()->InitProperties();
            trelliqs.push_back(std::make_unique<Trelliq>(form.siteFor("Trelliq" + std::to_string(i))));
            trelliqs.back()->InitProperties();
        }
    }
    // The Trelliqs go before the window, since one set to the parent window is still hooked to it
    // at this point. Left to the member order, they would be destroyed only after this body, when
    // the window is already gone. The Hookmeres can wait because no test here subclasses a window
    // with them directly.
    ~StandInForm() {
        trelliqs.clear();
        winmsg::destroyWindow(hwnd);
    }
    // Gives the first n controls as plain pointers that own nothing; n must not exceed the number
    // of controls in the list. The order matters, since a page shows the values of the first
    // control it is given.
    template <class T>
    static std::vector<UserControl*> first(const std::vector<std::unique_ptr<T>>& all, std::size_t n) {
        std::vector<UserControl*> some;
        for (std::size_t i = 0; i < n; ++i) some.push_back(all[i].get());
        return some;
    }
};

// Shows the site and waits until the page has been painted.
void showPainted(PropertyPageSite& site) {
    site.show();
    QVERIFY(QTest::qWaitForWindowExposed(&site));
    // Clicks made before the page is painted do not count as edits, so tests that type or click
    // with the mouse come through here first. When one of these checks fails it returns from this
    // helper alone, and the calling test runs on.
    QTRY_VERIFY(site.page()->pagePainted());
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Every test builds its own StandInForm ahead of the site, so no state
// carries over and the site goes before the controls it points to.
class PropertyPagesTest : public QObject {
    Q_OBJECT
private slots:
    void warningOnlyWithSeveralSelected_data() {
        QTest::addColumn<int>("selected");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void warningOnlyWithSeveralSelected() {
        QFETCH(int, selected);
        StandInForm f;
        auto* hpp = new HookmerePP;
        PropertyPageSite hsite(hpp, StandInForm::first(f.hookmeres, selected));
        auto* tpp = new TrelliqPP;
        PropertyPageSite tsite(tpp, StandInForm::first(f.trelliqs, selected));
        // The site is never shown here, so isVisible would be false for any label; isHidden tells
        // whether the label itself was hidden.
        QCOMPARE(!hpp->lblWarning->isHidden(), selected > 1);
        QCOMPARE(!tpp->lblWarning->isHidden(), selected > 1);
    }

    void hookmerePageAppliesTheShownMethodWithoutAnEdit() {
        StandInForm f;
        f.hookmeres[0]->setMessageMethod(kDirectCall);
        // Drops the notice left by setting the method above, so the count at the end covers the
        // apply alone.
        f.form.changedProperties.clear();
        auto* page = new HookmerePP;
        PropertyPageSite site(page, StandInForm::first(f.hookmeres, 3));
        QVERIFY(page->optMsgMethod[0]->isChecked());
        QVERIFY(!page->Changed());
        site.apply();
        for (auto& h : f.hookmeres) QCOMPARE(h->MessageMethod(), kDirectCall);
        // Three notices for three controls: applying writes the shown method to the first control
        // too, although it already has it.
        QCOMPARE(f.form.changedProperties.size(), std::size_t{3});
    }

    void hookmereClickCountsOnlyOncePainted() {
        StandInForm f;
        auto* page = new HookmerePP;
        PropertyPageSite site(page, StandInForm::first(f.hookmeres, 1));
        // A click from code works on a page that is not yet shown. It must not mark the page as
        // changed, while the same button clicked with the mouse after painting must.
        page->optMsgMethod[0]->click();
        QVERIFY(!page->Changed());
        showPainted(site);
        QVERIFY(!site.applyButton()->isEnabled());
        QTest::mouseClick(page->optMsgMethod[0], Qt::LeftButton);
        QVERIFY(page->Changed());
        QVERIFY(site.applyButton()->isEnabled());
        QTest::mouseClick(site.applyButton(), Qt::LeftButton);
        QCOMPARE(f.hookmeres[0]->MessageMethod(), kDirectCall);
        // The second control was not selected, so it keeps its default.
        QCOMPARE(f.hookmeres[1]->MessageMethod(), kUseEvent);
        QVERIFY(!site.applyButton()->isEnabled());
    }

    // With a stored method of 7 neither button is checked, so the page has no choice to write and
    // applying leaves the 7 alone.
    void hookmereMethodOutsideTheButtonsIsKept() {
        StandInForm f;
        f.hookmeres[0]->setMessageMethod(7);
        auto* page = new HookmerePP;
        PropertyPageSite site(page, StandInForm::first(f.hookmeres, 1));
        QVERIFY(!page->optMsgMethod[0]->isChecked());
        QVERIFY(!page->optMsgMethod[1]->isChecked());
        site.apply();
        QCOMPARE(f.hookmeres[0]->MessageMethod(), std::int16_t{7});
    }

    void trelliqPageShowsTheFirstControlInTwips() {
        StandInForm f;
        f.trelliqs[0]->setWidthMin(4890);
        f.trelliqs[0]->setHeightMax(11520);
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 3));
        QCOMPARE(page->txtWidthMin->text(), QString("4890"));
        // Compared with the control's own value because the default maximum width is taken from
        // the screen, unlike the limits set above.
        QCOMPARE(page->txtWidthMax->text(), QString::number(f.trelliqs[0]->WidthMax()));
        QCOMPARE(page->txtHeightMin->text(), QString("0"));
        QCOMPARE(page->txtHeightMax->text(), QString("11520"));
        QVERIFY(page->optActivateMethod[0]->isChecked());
    }

    // Each page checks the option of the first control's method, its default included, on a
    // fresh page and on one that showed a control of the other method before.
    void pageChecksTheFirstControlsMethod_data() {
        QTest::addColumn<bool>("trelliq");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("reselected");
        for (bool reselected : {false, true}) {
            const char* when = reselected ? " after the other" : "";
            // The methods of a Hookmere are 16-bit values, and Qt Test wants the exact type of the
            // column, so the braces widen them to int.
            QTest::addRow("Hookmere Use Event (default)%s", when) << false << int{kUseEvent} << reselected;
            QTest::addRow("Hookmere Direct Call%s", when) << false << int{kDirectCall} << reselected;
            QTest::addRow("Trelliq Hook Method (default)%s", when) << true << kHookMethod << reselected;
            QTest::addRow("Trelliq Parent Window%s", when) << true << kParentWindow << reselected;
        }
    }
    void pageChecksTheFirstControlsMethod() {
        QFETCH(bool, trelliq);
        QFETCH(int, method);
        QFETCH(bool, reselected);
        StandInForm f;
        // Each control has two methods numbered 0 and 1, so this gives the other one. The same
        // numbers index the option buttons.
        const int other = 1 - method;
        std::unique_ptr<PropertyPageSite> site;
        std::array<QRadioButton*, 2> options{};
        std::vector<UserControl*> shown, before;
        if (trelliq) {
            // The default is left unassigned on purpose: that row has to work on a control whose
            // method was never set.
            if (method != kHookMethod) f.trelliqs[0]->setActivateMethod(method);
            f.trelliqs[1]->setActivateMethod(other);
            auto* page = new TrelliqPP;
            options = page->optActivateMethod;
            shown = StandInForm::first(f.trelliqs, 1);
            before = {f.trelliqs[1].get()};
            site = std::make_unique<PropertyPageSite>(page, reselected ? before : shown);
        } else {
            if (method != kUseEvent) f.hookmeres[0]->setMessageMethod(method);
            f.hookmeres[1]->setMessageMethod(other);
            auto* page = new HookmerePP;
            options = page->optMsgMethod;
            shown = StandInForm::first(f.hookmeres, 1);
            before = {f.hookmeres[1].get()};
            site = std::make_unique<PropertyPageSite>(page, reselected ? before : shown);
        }
        if (reselected) {
            QVERIFY(options[other]->isChecked());
            // Gives the same page a new selection. The check mark has to move from the other
            // option to this one, and filling the page again must not count as an edit by the
            // user.
            site->page()->setSelectedControls(shown);
        }
        QVERIFY(options[method]->isChecked());
        QVERIFY(!options[other]->isChecked());
        QVERIFY(!site->page()->Changed());
    }

    // Typing into one of the four limit boxes and applying sets that limit, and only that one, on
    // every selected control; 4500 twips are 300 pixels by each limit's conversion.
    void trelliqEditedLimitIsTheOnlyOneApplied_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("selected");
        const char* const names[] = {"minimum width", "maximum width", "minimum height", "maximum height"};
        for (int selected : {1, 3})
            for (int box = 0; box < 4; ++box) QTest::addRow("%s, %d selected", names[box], selected) << box << selected;
    }
    void trelliqEditedLimitIsTheOnlyOneApplied() {
        QFETCH(int, box);
        QFETCH(int, selected);
        using Limits = std::array<std::int32_t, 4>;
        // The order of the four limits here is the meaning of the box index; the boxes and names
        // arrays further down must keep it.
        auto limitsOf = [](const Trelliq& t) {
            return Limits{t.widthMinPixels(), t.widthMaxPixels(), t.heightMinPixels(), t.heightMaxPixels()};
        };
        StandInForm f;
        std::vector<Limits> expected;
        for (int i = 0; i < 3; ++i) {
            Trelliq& t = *f.trelliqs[i];
            // Every control gets its own values, so copying the first control's shown limits to
            // the others would be noticed. The steps of 150 twips are 10 pixels: the minimum
            // widths become 100, 110 and 120. The new 300 pixels lie between all minimums and all
            // maximums, so no edit makes a pair of limits cross.
            t.setWidthMin(1500 + 150 * i);
            t.setWidthMax(9000 + 150 * i);
            t.setHeightMin(3000 + 150 * i);
            t.setHeightMax(7500 + 150 * i);
            expected.push_back(limitsOf(t));
            // Only the edited limit of a selected control may change; everything else must still
            // match what was read before the edit.
            if (i < selected) expected.back()[box] = 300;
        }
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, selected));
        showPainted(site);
        QLineEdit* boxes[] = {page->txtWidthMin, page->txtWidthMax, page->txtHeightMin, page->txtHeightMax};
        // Selecting the old text makes the typing replace it; otherwise the digits would be added
        // to the number already shown.
        boxes[box]->selectAll();
        QTest::keyClicks(boxes[box], "4500");
        QTest::mouseClick(site.applyButton(), Qt::LeftButton);
        const char* const names[] = {"WidthMin", "WidthMax", "HeightMin", "HeightMax"};
        for (int i = 0; i < 3; ++i) {
            const Limits now = limitsOf(*f.trelliqs[i]);
            for (int k = 0; k < 4; ++k)
                QVERIFY2(now[k] == expected[i][k], qPrintable(QString("Trelliq%1 %2 is %3 pixels, not %4")
                                                                  .arg(i + 1).arg(names[k]).arg(now[k]).arg(expected[i][k])));
        }
    }

    void trelliqApplyWithoutAnEditWritesNothing() {
        StandInForm f;
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 3));
        showPainted(site);
        // Cleared after painting, so that only a write made by the apply can leave a notice. The
        // Hookmere page differs here: it writes its shown method without an edit.
        f.form.changedProperties.clear();
        site.apply();
        QVERIFY(f.form.changedProperties.empty());
    }

    void trelliqEditingOneLimitSetsItOnEverySelectedControl() {
        StandInForm f;
        f.trelliqs[1]->setHeightMin(4305);
        f.trelliqs[2]->setWidthMax(9000);
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 3));
        showPainted(site);
        page->txtWidthMin->selectAll();
        QTest::keyClicks(page->txtWidthMin, "4905");
        QVERIFY(page->WidthMinChanged);
        QVERIFY(!page->WidthMaxChanged);
        QVERIFY(site.applyButton()->isEnabled());
        QTest::mouseClick(site.applyButton(), Qt::LeftButton);
        // 4905 twips are 327 pixels at 15 twips each; the added half gives 327.5, which rounds to
        // the even 328. The two limits set beforehand on the other controls must survive, which
        // shows that the unedited boxes were not written.
        for (auto& t : f.trelliqs) QCOMPARE(t->widthMinPixels(), 328);
        QCOMPARE(f.trelliqs[1]->heightMinPixels(), 288);
        QCOMPARE(f.trelliqs[2]->widthMaxPixels(), 600);
        // Applying a limit must not bring the activation method along, so nothing is hooked.
        QCOMPARE(f.trelliqs[0]->HookedWnd(), 0);
    }

    void trelliqTextThatIsNoNumberSetsZero() {
        StandInForm f;
        f.trelliqs[0]->setWidthMin(4890);
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 1));
        showPainted(site);
        page->txtWidthMin->selectAll();
        // Text without a leading number reads as 0, so the stored 326 pixels are overwritten with
        // 0 rather than kept.
        QTest::keyClicks(page->txtWidthMin, "wide");
        site.apply();
        QCOMPARE(f.trelliqs[0]->widthMinPixels(), 0);
    }

    // Each assignment of the apply stands alone: an overflowing limit leaves the next one to run.
    void trelliqFailingAssignmentDoesNotStopTheOthers() {
        StandInForm f;
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 3));
        showPainted(site);
        page->txtWidthMin->selectAll();
        // This reads as a thousand billion, far beyond 32 bits, so the conversion fails and the
        // minimum width stays at its default of 0. The minimum height typed next must still arrive
        // as 288 on each control.
        QTest::keyClicks(page->txtWidthMin, "1e12");
        page->txtHeightMin->selectAll();
        QTest::keyClicks(page->txtHeightMin, "4305");
        site.apply();
        for (auto& t : f.trelliqs) {
            QCOMPARE(t->widthMinPixels(), 0);
            QCOMPARE(t->heightMinPixels(), 288);
        }
    }

    void trelliqActivationClickHooksTheFormsWindow() {
        StandInForm f;
        auto* page = new TrelliqPP;
        PropertyPageSite site(page, StandInForm::first(f.trelliqs, 3));
        showPainted(site);
        QTest::mouseClick(page->optActivateMethod[1], Qt::LeftButton);
        QVERIFY(page->ActivateChanged);
        site.apply();
        for (auto& t : f.trelliqs) {
            QCOMPARE(t->ActivateMethod(), kParentWindow);
            QCOMPARE(t->HookedWnd(), f.hwnd);
        }
        // All three controls name the form's window as theirs, but a window takes one Hookmere at
        // a time. The first control in the selection gets it, which is why the check is made on
        // that one alone.
        QVERIFY(f.trelliqs[0]->hookmere().subclassing());
        QCOMPARE(winmsg::sendMessage(f.hwnd, 5, 0, 0), winmsg::LResult{1});  // no message loops
    }
};

// Supplies main with an application object. As the Q_OBJECT class is defined in a .cpp file, its
// generated moc code has to be included after it.
QTEST_MAIN(PropertyPagesTest)
#include "property_pages_test.moc"
