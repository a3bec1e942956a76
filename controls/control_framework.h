#pragma once
// The least of a reusable-control framework that the size controls need: numbered errors with a
// source, stored properties with defaults, the site through which a control sees its container
// (ambient properties, the screen, public members looked up by name, changed properties), and a
// container form that tests, the developer program and the windows fill in. Plain C++, no Qt.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace marlquin::controls {

// The program's file name without extension: the first half of every control error's source.
inline constexpr std::string_view kProgramName = "marlquin";

inline constexpr std::int32_t kErrOverflow = 6;
inline constexpr std::int32_t kErrDivisionByZero = 11;
inline constexpr std::int32_t kErrBadPropertyIndex = 381;
inline constexpr std::int32_t kErrSetAtDesignTime = 382;
inline constexpr std::int32_t kErrSetAtRunTime = 393;
inline constexpr std::int32_t kErrNoSuchMember = 438;
inline constexpr std::int32_t kObjectErrorBase = static_cast<std::int32_t>(0x80040000u);

class ControlError : public std::runtime_error {
public:
    ControlError(std::int32_t number, std::string source, const std::string& description)
        : std::runtime_error(description), number_(number), source_(std::move(source)) {}
    std::int32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const char* description() const noexcept { return what(); }

private:
    std::int32_t number_;
    std::string source_;
};

// "marlquin." and the control's class name.
std::string errorSource(std::string_view className);
// The standard errors by number, with their usual descriptions.
[[noreturn]] void raiseError(std::int32_t number, std::string_view className);

// Nearest 32-bit integer, halves to the even neighbour; error 6 when out of range.
std::int32_t roundToLong(double value, std::string_view className);
std::int16_t toInteger(std::int32_t value, std::string_view className);
// A wider whole number as 32 bits; error 6 when out of range.
std::int32_t toLong(std::int64_t value, std::string_view className);

// A control's stored design-time properties. Values equal to their default are not stored, so
// a reader falls back to the same default.
class PropertyBag {
public:
    std::int32_t ReadProperty(std::string_view name, std::int32_t defaultValue) const;
    void WriteProperty(std::string_view name, std::int32_t value, std::int32_t defaultValue);
    bool contains(std::string_view name) const { return values_.contains(name); }
    const std::map<std::string, std::int32_t, std::less<>>& values() const { return values_; }

private:
    std::map<std::string, std::int32_t, std::less<>> values_;
};

// The screen as the container measures it: twips per pixel (single precision, normally 15) and
// its size in twips.
struct ScreenMetrics {
    float twipsPerPixelX = 15.0f;
    float twipsPerPixelY = 15.0f;
    double widthTwips = 1024 * 15.0;
    double heightTwips = 768 * 15.0;
};

// Arguments of a member call, by reference: the callee may change them.
using MemberArgs = std::span<std::intptr_t>;

// What a control sees of its container.
class ControlSite {
public:
    virtual ~ControlSite() = default;
    virtual bool userMode() const = 0;  // false while the form is being designed
    virtual std::string displayName() const = 0;
    virtual ScreenMetrics screen() const = 0;
    // A public function or property of the container by name; error 438 when it has none.
    virtual std::intptr_t callByName(std::string_view name, MemberArgs args) = 0;
    virtual void propertyChanged(std::string_view name) = 0;
};

// A form holding controls: its public members, run mode, screen and stored form data.
class ContainerForm {
public:
    using Member = std::function<std::intptr_t(MemberArgs)>;

    ContainerForm();
    ~ContainerForm();
    ContainerForm(const ContainerForm&) = delete;
    ContainerForm& operator=(const ContainerForm&) = delete;

    bool userMode = true;
    ScreenMetrics screen;
    // Stored properties of each control, by control name.
    std::map<std::string, PropertyBag, std::less<>> storedForm;
    // Every property a control marked changed, as "control.property", in order.
    std::vector<std::string> changedProperties;

    void addMember(std::string name, Member member) { members_[std::move(name)] = std::move(member); }
    void removeMember(std::string_view name);
    // The site of the control of that name, made at its first use and kept with the form.
    ControlSite& siteFor(const std::string& controlName);
    const PropertyBag& storedPropertiesOf(std::string_view controlName);

private:
    class Site;
    std::map<std::string, Member, std::less<>> members_;
    std::map<std::string, std::unique_ptr<Site>, std::less<>> sites_;
};

// What every control shares: its site and design or run mode. The controls have no face at run
// time, so they keep no size.
class UserControl {
public:
    explicit UserControl(ControlSite& site) : site_(site) {}
    virtual ~UserControl() = default;
    UserControl(const UserControl&) = delete;
    UserControl& operator=(const UserControl&) = delete;

protected:
    ControlSite& site() const { return site_; }
    bool designMode() const { return !site_.userMode(); }
    void propertyChanged(std::string_view name) { site_.propertyChanged(name); }

private:
    ControlSite& site_;
};

// The about box of the controls; the window layer installs the real one.
void showControlAboutBox();
void installControlAboutBox(std::function<void()> show);

}  // namespace marlquin::controls
