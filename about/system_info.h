#pragma once
// Looking up what the system knows, and starting its system information tool: shared by the
// program's about box and by the about box of the window controls.
#include <array>
#include <string>
#include <string_view>

class QWidget;

namespace marlquin::about {

// Where GetKeyValue looks. Programs: a key is the name of a program and its value "PATH" the
// program's full path, found on PATH.
enum class KeyRoot { Programs };

// keyVal = the value subKeyRef of keyName under root, and true; "" and false when there is none.
bool GetKeyValue(KeyRoot root, const std::string& keyName, const std::string& subKeyRef, std::string& keyVal);

// The system information tools of the Linux desktops; the first one on PATH is started.
inline constexpr std::array<std::string_view, 5> kSystemInfoTools = {
    "hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor", "mate-system-monitor"};

inline constexpr std::string_view kSystemInfoUnavailable = "System Information Is Unavailable At This Time";

// Starts the first system information tool on PATH, detached and without a shell; when none is
// found or it cannot be started, the message box kSystemInfoUnavailable, owned by owner.
void StartSysInfo(QWidget* owner = nullptr);

}  // namespace marlquin::about
