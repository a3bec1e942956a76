#include "controls/hookmere.h"

#include <array>
#include <exception>

#include "controls/atomizer.h"

namespace marlquin::controls {

using winmsg::Hwnd;
using winmsg::LParam;
using winmsg::LResult;
using winmsg::WParam;

namespace {

constexpr std::int32_t kDefaultMessageMethod = kUseEvent;
constexpr std::int32_t kDefaultMsgTrapCount = 0;

winmsg::Atom propertyName() { return Atomizer::instance().atom(); }

}  // namespace

Hookmere::Hookmere(ControlSite& site) : UserControl(site) {}

Hookmere::~Hookmere() { UnSubClass(); }

void Hookmere::InitProperties() {
    MessageMethod_ = kDefaultMessageMethod;
    MsgTrapCount_ = kDefaultMsgTrapCount;
}

void Hookmere::ReadProperties(const PropertyBag& bag) {
    MessageMethod_ = toInteger(bag.ReadProperty("MessageMethod", kDefaultMessageMethod), kClassName);
    MsgTrapCount_ = bag.ReadProperty("MsgTrapCount", kDefaultMsgTrapCount);
}

void Hookmere::WriteProperties(PropertyBag& bag) const {
    bag.WriteProperty("MessageMethod", MessageMethod_, kDefaultMessageMethod);
    bag.WriteProperty("MsgTrapCount", MsgTrapCount_, kDefaultMsgTrapCount);
}

void Hookmere::setMessageMethod(std::int32_t New_MessageMethod) {
    MessageMethod_ = toInteger(New_MessageMethod, kClassName);
    propertyChanged("MessageMethod");
}

void Hookmere::setMsgTrapCount(std::int32_t /*New_MsgTrapCount*/) {
    raiseError(designMode() ? kErrSetAtDesignTime : kErrSetAtRunTime, kClassName);
}

void Hookmere::checkIndex(std::int32_t Index) const {
    if (Index < 0 || Index >= MsgTrapCount_ || static_cast<std::size_t>(Index) >= MsgTraps_.size())
        raiseError(kErrBadPropertyIndex, kClassName);
}

std::int32_t Hookmere::MsgTrap(std::int32_t Index) const {
    checkIndex(Index);
    return MsgTraps_[static_cast<std::size_t>(Index)];
}

void Hookmere::setMsgTrap(std::int32_t Index, std::int32_t New_MsgTrap) {
    if (designMode()) raiseError(kErrSetAtDesignTime, kClassName);
    checkIndex(Index);
    MsgTraps_[static_cast<std::size_t>(Index)] = New_MsgTrap;
}

void Hookmere::AddMsgTrap(std::int32_t MessageNumber) {
    std::int32_t count = 0;
    if (__builtin_add_overflow(MsgTrapCount_, 1, &count)) raiseError(kErrOverflow, kClassName);
    MsgTrapCount_ = count;
    MsgTraps_.resize(static_cast<std::size_t>(count));
    MsgTraps_.back() = MessageNumber;
}

void Hookmere::RemoveMsgTrap(std::int32_t Index) {
    if (Index < 0 || Index >= MsgTrapCount_) raiseError(kErrBadPropertyIndex, kClassName);
    if (static_cast<std::size_t>(Index) < MsgTraps_.size()) MsgTraps_.erase(MsgTraps_.begin() + Index);
    --MsgTrapCount_;
    if (MsgTraps_.size() > static_cast<std::size_t>(MsgTrapCount_)) MsgTraps_.resize(static_cast<std::size_t>(MsgTrapCount_));
}

void Hookmere::ClearMsgTraps() {
    MsgTrapCount_ = 0;
    MsgTraps_.clear();
}

bool Hookmere::IsTrapped(std::uint32_t uMsg) const {
    for (std::int32_t trap : MsgTraps_)
        if (static_cast<std::uint32_t>(trap) == uMsg) return true;
    return false;
}

// A replacement that fails (the window is gone) leaves the control idle; the property set before
// it stays, as it does on the system this stands in for, and points at nobody's procedure.
// All instances share the property's name, so a window that another Hookmere subclasses already
// cannot be subclassed a second time: the shared procedure would find the second instance for
// the first one's messages and pass each message to itself without end. That control stays idle.
void Hookmere::SubClass(Hwnd hwnd) {
    UnSubClass();
    if (winmsg::windowProc(hwnd) == &SubClassWndProc && ControlFromWindow(hwnd) != nullptr) return;
    winmsg::setProp(hwnd, propertyName(), reinterpret_cast<std::intptr_t>(this));
    PrevWndProc_ = winmsg::setWindowProc(hwnd, SubClassWndProc);
    if (PrevWndProc_ != nullptr) SubclassedWnd_ = hwnd;
}

void Hookmere::UnSubClass() {
    if (PrevWndProc_ == nullptr) return;
    winmsg::setWindowProc(SubclassedWnd_, PrevWndProc_);
    winmsg::removeProp(SubclassedWnd_, propertyName());
    PrevWndProc_ = nullptr;
}

std::int32_t Hookmere::CallWndProc(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    if (PrevWndProc_ == nullptr) return -1;
    return static_cast<std::int32_t>(winmsg::callWindowProc(PrevWndProc_, hwnd, uMsg, wParam, lParam));
}

void Hookmere::AboutBox() { showControlAboutBox(); }

std::int32_t Hookmere::askContainer(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    std::int32_t Result = -1;
    try {
        if (MessageMethod_ == kDirectCall) {
            std::array<std::intptr_t, 4> args{hwnd, static_cast<std::intptr_t>(uMsg), static_cast<std::intptr_t>(wParam),
                                              lParam};
            Result = toLong(site().callByName("WindowProc", args), kClassName);
        } else if (WindowProc) {
            WindowProc(hwnd, uMsg, wParam, lParam, Result);
        }
    } catch (const std::exception&) {
        // The container's failure never leaves the window procedure: the message goes on.
    }
    return Result;
}

LResult Hookmere::HandleMessage(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    winmsg::WndProc previous = PrevWndProc_;
    if (uMsg == winmsg::WM_DESTROY) {
        UnSubClass();
        winmsg::callWindowProc(previous, hwnd, uMsg, wParam, lParam);
        return 0;
    }
    std::int32_t Result = -1;
    if (MsgTrapCount_ == 0 || IsTrapped(uMsg)) Result = askContainer(hwnd, uMsg, wParam, lParam);
    if (Result == 0) return 0;
    // The procedure that was previous when the message came in: the container may have unhooked
    // the window while it handled the message.
    return winmsg::callWindowProc(previous, hwnd, uMsg, wParam, lParam);
}

LResult SubClassWndProc(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    Hookmere* control = ControlFromWindow(hwnd);
    return control == nullptr ? 0 : control->HandleMessage(hwnd, uMsg, wParam, lParam);
}

Hookmere* ControlFromWindow(Hwnd hwnd) {
    return reinterpret_cast<Hookmere*>(winmsg::getProp(hwnd, propertyName()));
}

}  // namespace marlquin::controls
