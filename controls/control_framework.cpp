/*
 * Raises numbered control errors, narrows numbers with overflow checks, stores control properties
 * and connects controls to their container form. A control reaches the form through a Site, which
 * looks up the form's members at each call and appends to its list of changed properties. The form
 * owns its sites and they refer back to it, so no site may be used once the form is gone.
 */
#include "controls/control_framework.h"

#include <cmath>
#include <limits>

namespace marlquin::controls {

std::string errorSource(std::string_view className) {
    std::string source(kProgramName);
    source += '.';
    source += className;
    return source;
}

namespace {

std::string_view standardDescription(std::int32_t number) {
    switch (number) {
    case kErrOverflow: return "Overflow";
    case kErrDivisionByZero: return "Division by zero";
    case kErrBadPropertyIndex: return "Invalid property array index";
    case kErrSetAtDesignTime: return "Property can't be set at design time";
    case kErrSetAtRunTime: return "Property can't be set at run time";
    case kErrNoSuchMember: return "Object doesn't support this property or method";
    default: return "Application-defined or object-defined error";
    }
}

}  // namespace

void raiseError(std::int32_t number, std::string_view className) {
    throw ControlError(number, errorSource(className), std::string(standardDescription(number)));
}

std::int32_t roundToLong(double value, std::string_view className) {
    double rounded = std::nearbyint(value);  // the default rounding mode sends halves to even
    // Written as a negated range test so that NaN, which fails every ordered comparison, raises
    // the overflow error too. Halves go to even: 2.5 gives 2 and 3.5 gives 4.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        raiseError(kErrOverflow, className);
    return static_cast<std::int32_t>(rounded);
}

std::int16_t toInteger(std::int32_t value, std::string_view className) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        raiseError(kErrOverflow, className);
    return static_cast<std::int16_t>(value);
}

std::int32_t toLong(std::int64_t value, std::string_view className) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        raiseError(kErrOverflow, className);
    return static_cast<std::int32_t>(value);
}

std::int32_t PropertyBag::ReadProperty(std::string_view name, std::int32_t defaultValue) const {
    auto it = values_.find(name);
    return it == values_.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(std::string_view name, std::int32_t value, std::int32_t defaultValue) {
    auto it = values_.find(name);
    // Going back to the default drops the stored entry, so a later read returns the default its
    // caller passes; reader and writer must agree on it.
    if (value == defaultValue) {
        if (it != values_.end()) values_.erase(it);
    } else if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(name), value);
    }
}

class ContainerForm::Site : public ControlSite {
public:
    Site(ContainerForm& form, std::string name) : form_(form), name_(std::move(name)) {}
    bool userMode() const override { return form_.userMode; }
    std::string displayName() const override { return name_; }
    ScreenMetrics screen() const override { return form_.screen; }
    std::intptr_t callByName(std::string_view member, MemberArgs args) override {
        auto it = form_.members_.find(member);
        if (it == form_.members_.end()) raiseError(kErrNoSuchMember, name_);
        Member call = it->second;  // a copy: the member may remove itself
        return call(args);
    }
    void propertyChanged(std::string_view property) override {
        form_.changedProperties.push_back(name_ + "." + std::string(property));
    }

private:
    ContainerForm& form_;
    std::string name_;
};

ContainerForm::ContainerForm() = default;
ContainerForm::~ContainerForm() = default;

void ContainerForm::removeMember(std::string_view name) {
    auto it = members_.find(name);
    if (it != members_.end()) members_.erase(it);
}

ControlSite& ContainerForm::siteFor(const std::string& controlName) {
    // A new name first gets an empty pointer, filled on the next line. Later calls find the same
    // Site, so references to it hold for the form's life.
    auto& site = sites_[controlName];
    if (!site) site = std::make_unique<Site>(*this, controlName);
    return *site;
}

const PropertyBag& ContainerForm::storedPropertiesOf(std::string_view controlName) {
    auto it = storedForm.find(controlName);
    // An unknown control gets an empty bag in the form, so the returned reference stays valid and
    // reads fall back to their defaults.
    if (it == storedForm.end()) it = storedForm.emplace(std::string(controlName), PropertyBag{}).first;
    return it->second;
}

namespace {
std::function<void()>& aboutBox() {
    // Made at first use, so a box can be installed even while other static objects are still being
    // set up.
    static std::function<void()> show;
    return show;
}
}  // namespace

void showControlAboutBox() {
    // Does nothing until a box is installed; the second pair of parentheses runs the stored
    // function.
    if (aboutBox()) aboutBox()();
}

void installControlAboutBox(std::function<void()> show) { aboutBox() = std::move(show); }

}  // namespace marlquin::controls
