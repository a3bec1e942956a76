#pragma once
// Trelliq: keeps a window's outer size between a minimum and a maximum width and height. It
// subclasses the window through its Hookmere1 (direct call, WM_GETMINMAXINFO only), answers that
// message with its limits as the tracking sizes, and corrects the window's restored size whenever
// it hooks the window or a limit changes. The limits are pixels inside, twips to the container.
#include <cstdint>

#include "controls/control_framework.h"
#include "controls/hookmere.h"
#include "platform/winmsg.h"

namespace marlquin::controls {

inline constexpr std::int32_t kHookMethod = 0;
inline constexpr std::int32_t kParentWindow = 1;

inline constexpr std::int32_t kErrPlacementWrite = kObjectErrorBase + 1001;
inline constexpr std::int32_t kErrPlacementRead = kObjectErrorBase + 1002;
inline constexpr std::int32_t kErrCannotHook = kObjectErrorBase + 1003;
inline constexpr std::int32_t kErrCannotUnhook = kObjectErrorBase + 1004;

class Trelliq : public UserControl {
public:
    static constexpr std::string_view kClassName = "Trelliq";

    explicit Trelliq(ControlSite& site);
    ~Trelliq() override;

    void InitProperties();
    // The first reading in this instance hooks the parent window when fixed to it.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // In twips; writing converts to pixels, marks the property changed and corrects the window.
    std::int32_t WidthMin() const;
    std::int32_t WidthMax() const;
    std::int32_t HeightMin() const;
    std::int32_t HeightMax() const;
    void setWidthMin(std::int32_t New_WidthMin);
    void setWidthMax(std::int32_t New_WidthMax);
    void setHeightMin(std::int32_t New_HeightMin);
    void setHeightMax(std::int32_t New_HeightMax);

    std::int32_t ActivateMethod() const { return ActivateMethod_; }
    void setActivateMethod(std::int32_t NewMethod);

    void Hook(winmsg::Hwnd hwnd);
    void UnHook();
    // The direct-call target of Hookmere1.
    std::int32_t WindowProc(winmsg::Hwnd hwnd, std::uint32_t uMsg, winmsg::WParam wParam, winmsg::LParam lParam);
    void AboutBox();

    winmsg::Hwnd HookedWnd() const { return HookedWnd_; }
    const Hookmere& hookmere() const { return Hookmere1_; }
    // The limits in pixels, as stored.
    std::int32_t widthMinPixels() const { return WidthMin_; }
    std::int32_t widthMaxPixels() const { return WidthMax_; }
    std::int32_t heightMinPixels() const { return HeightMin_; }
    std::int32_t heightMaxPixels() const { return HeightMax_; }
    // The screen's size in pixels, the default of the maximum limits.
    std::int32_t screenWidthPixels() const;
    std::int32_t screenHeightPixels() const;

private:
    class InnerSite;
    void HookWindow(winmsg::Hwnd hwnd);
    void UnhookWindow();
    void ApplyLimits();
    void setLimit(std::int32_t& limit, std::int32_t pixels, std::string_view name);
    winmsg::Hwnd parentWindow();
    [[noreturn]] void raise(std::int32_t number, const std::string& description) const;

    std::unique_ptr<InnerSite> innerSite_;
    Hookmere Hookmere1_;
    std::int32_t WidthMin_ = 0;
    std::int32_t WidthMax_ = 0;
    std::int32_t HeightMin_ = 0;
    std::int32_t HeightMax_ = 0;
    std::int32_t ActivateMethod_ = kHookMethod;
    winmsg::Hwnd HookedWnd_ = 0;
    bool PropertiesRead_ = false;
    winmsg::MinMaxInfo MinMaxRecord_{};
};

}  // namespace marlquin::controls
