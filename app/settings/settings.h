#pragma once
// The settings file "Marlquin.INI" and the small library that reads and writes its keys. The
// window reads and writes its values through ReadSettings and WriteSettings, whose one table
// holds every key; the parsers turn the stored texts into the run state's values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/run_state.h"
#include "run/user_interface.h"

namespace marlquin {

// A key of the settings file: where it stands, and the text that reading gives when it is missing
// and that writing compares with.
struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::string_view def;
};

// What Enter and the window's Convert button do with the selected files: convert each, import
// them into the store, or make them the frames of one animation (the options' Default Action,
// by the index of its button).
enum class DefaultAction { Convert, Import, Animate };

// What the window keeps in the settings file: of its conversion settings the dialect, the up axis,
// the removal of repeated corners, the output folder, the 3D view's camera that the 3.7 scene takes
// ("Use this view"), the crease ("Flat" in the file for a negative one), the copies of the
// textures and the rounding (nothing stored for a negative one); the others keep their defaults.
struct WindowSettings : ConversionSettings {
    WindowSettings() { MeshType = 4; }
    std::string SourceDrive;   // the drive list's root; "" when none is stored
    std::string SourceFolder;  // the folder list's path; "" when none is stored
    // The priority scroll bar's value; when read, nothing for a stored text that is no number.
    std::optional<int16_t> Priority = 500;
    // The main window's place on the desktop (its frame's top left corner) and the size of its
    // client area, in twips, as it last was when not maximised; nothing when not stored.
    std::optional<int32_t> WindowLeft, WindowTop, WindowWidth, WindowHeight;
    bool WindowMaximized = false;
    DefaultAction Action = DefaultAction::Convert;
};

// Every key of the file, read into the values; a file that is missing or cannot be read gives the
// defaults.
WindowSettings ReadSettings(const std::string& file);
// Every key of the file written from the values, in the order the window's unload writes them,
// each only where its stored text differs (WriteINISetting).
void WriteSettings(UserInterface& ui, const std::string& file, const WindowSettings& values);
// Only the keys that the options dialog sets, in the same way: OK and Apply store them at once.
void WriteOptionSettings(UserInterface& ui, const std::string& file, const WindowSettings& values);

inline constexpr int32_t kSettingSize = 259;  // values are read through a buffer of this size

// The stored text of key in section of file (".ini" added to a file name without a dot), cut to
// kSettingSize - 1 characters; def when the key or the file is missing or cannot be read.
std::string ReadINISetting(const std::string& file, const std::string& section, const std::string& key,
                           const std::string& def);
// Stores value unless the stored text (read with def) equals it already; a value longer than
// kSettingSize characters is refused with a beep and a message box.
void WriteINISetting(UserInterface& ui, const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value, const std::string& def);

// The two above without the ".ini" rule, through a buffer of size characters.
std::string ReadINIString(const std::string& section, const std::string& key, const std::string& def, int32_t size,
                          const std::string& file);
void WriteINIString(UserInterface& ui, const std::string& section, const std::string& key, const std::string& value,
                    const std::string& def, int32_t size, const std::string& file);

// "Marlquin.INI" in $XDG_CONFIG_HOME, else in ~/.config.
std::string SettingsFilePath();

// True: the program is never hosted inside a development environment.
bool RunningStandalone();

// A number rounded to a 16-bit integer, halves to even; anything else, a number beyond the
// 16-bit range included, gives 1.
int16_t MeshTypeFromSetting(std::string_view text);
// Z for "Z" or "z", Y for any other text.
UpAxis UpAxisFromSetting(std::string_view text);
// False for exactly "False", true for any other text.
bool RemoveDegeneratesFromSetting(std::string_view text);
// A number rounded to an integer, halves to even, and brought into the priority scroll bar's range
// 10 to 3000; nothing for a text that is not a number.
std::optional<int16_t> PriorityFromSetting(std::string_view text);
// -1 for "Flat"; a number from 0 to 180 as it is; the default crease for any other text.
double CreaseFromSetting(std::string_view text);
// The action of the button's index, 0 to 2; Convert for any other text.
DefaultAction DefaultActionFromSetting(std::string_view text);
// A whole number of decimal places from 0 to 15; -1 (as read) for any other text.
int8_t DecimalPlacesFromSetting(std::string_view text);
// A number rounded to a 32-bit integer, halves to even; nothing for any other text.
std::optional<int32_t> TwipsFromSetting(std::string_view text);

}  // namespace marlquin
