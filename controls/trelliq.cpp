/*
 * Keeps a hooked window's size between minimum and maximum limits, held in pixels and exposed as
 * properties in twips. An inner Hookmere traps WM_GETMINMAXINFO and calls back through InnerSite
 * to Trelliq::WindowProc, which writes the limits into the message's record. That governs later
 * resizing; ApplyLimits corrects the size the window already has, after hooking and after a limit
 * is set. HookedWnd_ is 0 while no window is hooked, and the activation method decides whether
 * callers may choose the window or it is fixed to the parent.
 */
#include "controls/trelliq.h"

#include <cstring>
#include <string>

namespace marlquin::controls {

using winmsg::Hwnd;
using winmsg::LParam;
using winmsg::WParam;

// Hookmere1's container is the Trelliq itself: its direct calls reach Trelliq::WindowProc.
class Trelliq::InnerSite : public ControlSite {
public:
    explicit InnerSite(Trelliq& owner) : owner_(owner) {}
    bool userMode() const override { return owner_.site().userMode(); }
    std::string displayName() const override { return "Hookmere1"; }
    ScreenMetrics screen() const override { return owner_.site().screen(); }
    std::intptr_t callByName(std::string_view name, MemberArgs args) override {
        // The error does not reach the window procedure: Hookmere's askContainer catches it, and
        // the message goes on to the previous procedure.
        if (name != "WindowProc" || args.size() != 4) raiseError(kErrNoSuchMember, kClassName);
        return owner_.WindowProc(static_cast<Hwnd>(args[0]), static_cast<std::uint32_t>(args[1]),
                                 static_cast<WParam>(args[2]), args[3]);
    }
    void propertyChanged(std::string_view) override {}

private:
    Trelliq& owner_;
};

namespace {

// What the Trelliq's own design stores for its Hookmere1.
PropertyBag hookmere1Design() {
    PropertyBag bag;
    // Without this entry Hookmere would read its default, kUseEvent, and look for an event handler
    // instead of calling InnerSite.
    bag.WriteProperty("MessageMethod", kDirectCall, kUseEvent);
    return bag;
}

}  // namespace

Trelliq::Trelliq(ControlSite& site)
    : UserControl(site), innerSite_(std::make_unique<InnerSite>(*this)), Hookmere1_(*innerSite_) {
    // Hookmere1_ takes a reference to *innerSite_, so innerSite_ has to be initialised first; the
    // order of declaration in the class decides that, not the order of this list.
    Hookmere1_.ReadProperties(hookmere1Design());
}

// Calls UnhookWindow and not UnHook, which raises an error when the control is fixed to its
// parent; an exception leaving a destructor would end the program.
Trelliq::~Trelliq() { UnhookWindow(); }

void Trelliq::raise(std::int32_t number, const std::string& description) const {
    throw ControlError(number, errorSource(kClassName), description);
}

namespace {
std::int32_t roundedTwipsPerPixel(float twipsPerPixel) {
    std::int32_t rounded = roundToLong(twipsPerPixel, Trelliq::kClassName);
    // Stops a ratio that rounds to 0 before it is used as an integer divisor, which would be
    // undefined behaviour.
    if (rounded == 0) raiseError(kErrDivisionByZero, Trelliq::kClassName);
    return rounded;
}
}  // namespace

std::int32_t Trelliq::screenWidthPixels() const {
    ScreenMetrics s = site().screen();
    // For example, 28800 twips at 15 twips per pixel make 1920 pixels.
    return roundToLong(s.widthTwips, kClassName) / roundedTwipsPerPixel(s.twipsPerPixelX);
}

std::int32_t Trelliq::screenHeightPixels() const {
    ScreenMetrics s = site().screen();
    return roundToLong(s.heightTwips, kClassName) / roundedTwipsPerPixel(s.twipsPerPixelY);
}

void Trelliq::InitProperties() {
    WidthMin_ = 0;
    WidthMax_ = screenWidthPixels();
    HeightMin_ = 0;
    HeightMax_ = screenHeightPixels();
    ActivateMethod_ = kHookMethod;
}

void Trelliq::ReadProperties(const PropertyBag& bag) {
    WidthMin_ = bag.ReadProperty("WidthMin", 0);
    WidthMax_ = bag.ReadProperty("WidthMax", screenWidthPixels());
    HeightMin_ = bag.ReadProperty("HeightMin", 0);
    HeightMax_ = bag.ReadProperty("HeightMax", screenHeightPixels());
    ActivateMethod_ = bag.ReadProperty("ActivateMethod", kHookMethod);
    // Only the first read hooks the parent; later reads just refresh the stored values. The limits
    // are loaded before this point because HookWindow compares them with the window's own sizes
    // and applies them.
    if (PropertiesRead_) return;
    PropertiesRead_ = true;
    if (ActivateMethod_ == kParentWindow) HookWindow(parentWindow());
}

void Trelliq::WriteProperties(PropertyBag& bag) const {
    bag.WriteProperty("WidthMin", WidthMin_, 0);
    bag.WriteProperty("WidthMax", WidthMax_, screenWidthPixels());
    bag.WriteProperty("HeightMin", HeightMin_, 0);
    bag.WriteProperty("HeightMax", HeightMax_, screenHeightPixels());
    bag.WriteProperty("ActivateMethod", ActivateMethod_, kHookMethod);
}

// The four getters multiply in double, so a large limit cannot overflow before roundToLong checks
// the range. At 15 twips per pixel, 100 pixels read as 1500.
std::int32_t Trelliq::WidthMin() const { return roundToLong(WidthMin_ * double(site().screen().twipsPerPixelX), kClassName); }
std::int32_t Trelliq::WidthMax() const { return roundToLong(WidthMax_ * double(site().screen().twipsPerPixelX), kClassName); }
std::int32_t Trelliq::HeightMin() const { return roundToLong(HeightMin_ * double(site().screen().twipsPerPixelY), kClassName); }
std::int32_t Trelliq::HeightMax() const { return roundToLong(HeightMax_ * double(site().screen().twipsPerPixelY), kClassName); }

// The four conversions differ on purpose: each limit keeps the rounding it has always had, so
// stored forms read back to the same pixels.
void Trelliq::setWidthMin(std::int32_t New_WidthMin) {
    // Divides as a real number: 1510 twips at 15 per pixel give 100.67, plus 0.5 is 101.17, stored
    // as 101. setWidthMax drops the remainder and stores 100 for the same input.
    setLimit(WidthMin_, roundToLong(New_WidthMin / double(site().screen().twipsPerPixelX) + 0.5, kClassName), "WidthMin");
}

void Trelliq::setWidthMax(std::int32_t New_WidthMax) {
    setLimit(WidthMax_, New_WidthMax / roundedTwipsPerPixel(site().screen().twipsPerPixelX), "WidthMax");
}

void Trelliq::setHeightMin(std::int32_t New_HeightMin) {
    setLimit(HeightMin_,
             roundToLong(New_HeightMin / roundedTwipsPerPixel(site().screen().twipsPerPixelY) + 0.5, kClassName),
             "HeightMin");
}

void Trelliq::setHeightMax(std::int32_t New_HeightMax) {
    setLimit(HeightMax_, New_HeightMax / roundedTwipsPerPixel(site().screen().twipsPerPixelY), "HeightMax");
}

void Trelliq::setLimit(std::int32_t& limit, std::int32_t pixels, std::string_view name) {
    limit = pixels;
    propertyChanged(name);
    // Resizes a hooked window at once. If this raises an error, the new limit is already stored
    // and reported.
    ApplyLimits();
}

void Trelliq::setActivateMethod(std::int32_t NewMethod) {
    // Must be stored before UnHook below, which refuses while the method is still kParentWindow.
    // Any value other than kParentWindow releases the hooked window, even one chosen through Hook.
    ActivateMethod_ = NewMethod;
    propertyChanged("ActivateMethod");
    if (NewMethod == kParentWindow)
        HookWindow(parentWindow());
    else
        UnHook();
}

Hwnd Trelliq::parentWindow() {
    return toLong(site().callByName("hwnd", {}), kClassName);
}

void Trelliq::Hook(Hwnd hwnd) {
    if (ActivateMethod_ == kParentWindow)
        raise(kErrCannotHook, "Cannot Hook Trelliq control " + site().displayName() + " to window '" +
                                  std::to_string(hwnd) + "' because it is fixed to the Parent Window.");
    // HookWindow itself has no such check, which lets ReadProperties and setActivateMethod hook
    // the parent.
    HookWindow(hwnd);
}

void Trelliq::UnHook() {
    if (ActivateMethod_ == kParentWindow)
        raise(kErrCannotUnhook,
              "Cannot UnHook Trelliq control " + site().displayName() + " because it is fixed to the Parent Window.");
    UnhookWindow();
}

void Trelliq::HookWindow(Hwnd hwnd) {
    // The window's own tracking sizes narrow the limits. A handle that no longer exists answers
    // nothing, and must not pass off the record's old contents as its answer.
    if (winmsg::isWindow(hwnd) &&
        winmsg::sendMessage(hwnd, winmsg::WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&MinMaxRecord_)) == 0) {
        // Limits only tighten here: a minimum of 100 against the window's 136 becomes 136, while a
        // maximum of 1920 against 1936 stays. The result replaces the stored limits, so the
        // properties report it and unhooking does not restore the old ones.
        if (MinMaxRecord_.ptMinTrackSize.x > WidthMin_) WidthMin_ = MinMaxRecord_.ptMinTrackSize.x;
        if (MinMaxRecord_.ptMinTrackSize.y > HeightMin_) HeightMin_ = MinMaxRecord_.ptMinTrackSize.y;
        if (MinMaxRecord_.ptMaxTrackSize.x < WidthMax_) WidthMax_ = MinMaxRecord_.ptMaxTrackSize.x;
        if (MinMaxRecord_.ptMaxTrackSize.y < HeightMax_) HeightMax_ = MinMaxRecord_.ptMaxTrackSize.y;
    }
    // Clearing first keeps a single trap however often a window is hooked. The trap is needed
    // because Hookmere passes on every message when its count is 0.
    Hookmere1_.ClearMsgTraps();
    Hookmere1_.AddMsgTrap(static_cast<std::int32_t>(winmsg::WM_GETMINMAXINFO));
    Hookmere1_.SubClass(hwnd);
    // ApplyLimits does nothing while this is 0, so it is set before the call.
    HookedWnd_ = hwnd;
    ApplyLimits();
}

void Trelliq::UnhookWindow() {
    if (HookedWnd_ == 0) return;
    Hookmere1_.UnSubClass();
    HookedWnd_ = 0;
}

std::int32_t Trelliq::WindowProc(Hwnd /*hwnd*/, std::uint32_t uMsg, WParam /*wParam*/, LParam lParam) {
    // -1 lets Hookmere pass the message to the previous procedure.
    if (uMsg != winmsg::WM_GETMINMAXINFO || lParam == 0) return -1;
    // The whole record is copied in first, so the fields other than the two track sizes go back as
    // they came.
    std::memcpy(&MinMaxRecord_, reinterpret_cast<const void*>(lParam), sizeof MinMaxRecord_);
    MinMaxRecord_.ptMinTrackSize = {WidthMin_, HeightMin_};
    MinMaxRecord_.ptMaxTrackSize = {WidthMax_, HeightMax_};
    std::memcpy(reinterpret_cast<void*>(lParam), &MinMaxRecord_, sizeof MinMaxRecord_);
    // 0 ends the message here, so the previous procedure cannot overwrite the limits.
    return 0;
}

void Trelliq::AboutBox() { showControlAboutBox(); }

namespace {
// Narrows or widens one dimension of a restored rectangle; the low edge stays. True if it moved.
bool limit(std::int32_t low, std::int32_t& high, std::int32_t minimum, std::int32_t maximum) {
    // Computed in 64 bits because edges of -2000000000 and 2000000000 lie further apart than 32
    // bits can hold.
    std::int64_t size = std::int64_t{high} - low;
    // With low 100, high 900 and maximum 640, the size 800 is too large and high becomes 740. A
    // size equal to either limit is left alone.
    if (size > maximum)
        high = toLong(std::int64_t{low} + maximum, Trelliq::kClassName);
    else if (size < minimum)
        high = toLong(std::int64_t{low} + minimum, Trelliq::kClassName);
    else
        return false;
    return true;
}
}  // namespace

void Trelliq::ApplyLimits() {
    if (HookedWnd_ == 0) return;
    winmsg::WindowPlacement placement;
    if (!winmsg::getWindowPlacement(HookedWnd_, &placement))
        raise(kErrPlacementRead, "GetWindowPlacement call FAILED in control " + site().displayName() + " !");
    // This is the restored rectangle, so a maximized or minimized window has its limits applied to
    // the size it will return to.
    winmsg::Rect& r = placement.rcNormalPosition;
    bool widthChanged = limit(r.left, r.right, WidthMin_, WidthMax_);
    bool heightChanged = limit(r.top, r.bottom, HeightMin_, HeightMax_);
    // A window already within its limits is not written to.
    if (!widthChanged && !heightChanged) return;
    // Sends back the record just read with only the right and bottom edges altered, so its other
    // settings are kept.
    if (!winmsg::setWindowPlacement(HookedWnd_, &placement))
        raise(kErrPlacementWrite, "SetWindowPlacement call FAILED in control " + site().displayName() + " !");
}

}  // namespace marlquin::controls
