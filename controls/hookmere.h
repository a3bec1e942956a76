#pragma once
// Hookmere: intercepts the messages of any window by replacing its window procedure, hands those
// it watches to its container (by its WindowProc event or by the container's public WindowProc
// function) and lets the container decide whether a message goes on to the previous procedure.
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/control_framework.h"
#include "platform/winmsg.h"

namespace marlquin::controls {

inline constexpr std::int16_t kDirectCall = 0;
inline constexpr std::int16_t kUseEvent = 1;

class Hookmere : public UserControl {
public:
    static constexpr std::string_view kClassName = "Hookmere";

    explicit Hookmere(ControlSite& site);
    // Releasing the control unhooks it, so no window procedure is left pointing at it.
    ~Hookmere() override;

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    std::int16_t MessageMethod() const { return MessageMethod_; }
    void setMessageMethod(std::int32_t New_MessageMethod);
    std::int32_t MsgTrapCount() const { return MsgTrapCount_; }
    // Always refused: 382 at design time, 393 at run time.
    [[noreturn]] void setMsgTrapCount(std::int32_t New_MsgTrapCount);
    std::int32_t MsgTrap(std::int32_t Index) const;
    void setMsgTrap(std::int32_t Index, std::int32_t New_MsgTrap);
    void AddMsgTrap(std::int32_t MessageNumber);
    void RemoveMsgTrap(std::int32_t Index);
    void ClearMsgTraps();

    void SubClass(winmsg::Hwnd hwnd);
    void UnSubClass();
    std::int32_t CallWndProc(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam);
    void AboutBox();

    bool subclassing() const { return PrevWndProc_ != nullptr; }
    winmsg::Hwnd SubclassedWnd() const { return subclassing() ? SubclassedWnd_ : 0; }

    // The WindowProc event: Result is -1 on entry; 0 swallows the message.
    std::function<void(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam,
                       std::int32_t& Result)>
        WindowProc;

    // Called by the shared window procedure for the window this control subclasses.
    winmsg::LResult HandleMessage(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam);

private:
    bool IsTrapped(std::uint32_t uMsg) const;
    std::int32_t askContainer(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam);
    void checkIndex(std::int32_t Index) const;

    std::int16_t MessageMethod_ = kUseEvent;
    std::int32_t MsgTrapCount_ = 0;
    // Entries exist only for traps added at run time: a count read from stored properties alone
    // matches nothing.
    std::vector<std::int32_t> MsgTraps_;
    winmsg::WndProc PrevWndProc_ = nullptr;
    winmsg::Hwnd SubclassedWnd_ = 0;
};

// The SubClass module: the one window procedure of every subclassed window, and the control a
// window's property names.
winmsg::LResult SubClassWndProc(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam);
Hookmere* ControlFromWindow(winmsg::Hwnd hwnd);

}  // namespace marlquin::controls
