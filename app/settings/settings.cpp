/*
 * Keeps the window's settings in an INI file by way of one table, in which a row ties a key to the
 * functions that turn its text into a value and back. Reading walks the rows in table order and
 * fills one WindowSettings, so a row may build on what an earlier one has set. Writing walks the
 * same rows, either all or just those marked as options, and passes each text through a compare
 * with what the file already gives. The converters at the end turn unusable text into a fallback
 * or into none instead of reporting an error.
 */
#include "app/settings/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "mesh/rounding.h"
#include "numbers/to_text.h"
#include "platform/profile.h"
#include "pov/camera.h"

namespace marlquin {
namespace {

// Not the same as the table's default: the default text "4" goes through the converter and gives
// 4, while a stored text such as "abc" gives 1.
constexpr int16_t kMeshTypeOfAnyOtherText = 1;
// Both bounds are inclusive; PriorityFromSetting pulls values outside them to the nearer one.
constexpr int16_t kLowestPriority = 10;
constexpr int16_t kHighestPriority = 3000;

// Only a dot in the last path component counts: "conf.d/prefs" becomes "conf.d/prefs.ini", while
// "prefs.txt" stays as it is.
std::string withIniExtension(const std::string& file) {
    const std::size_t nameStart = file.rfind('/') + 1;  // npos + 1 is 0
    return file.find('.', nameStart) == std::string::npos ? file + ".ini" : file;
}

// Other white space, such as a carriage return, is no blank here, so numberIn rejects a number
// that still carries one.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of a text that is a decimal number as a whole (blanks around it allowed): an optional
// sign, digits with an optional point, an optional exponent. Infinities and NaN are no numbers.
std::optional<double> numberIn(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so the plus is removed first. Without the
    // second test "+-5" would then be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    // from_chars would also accept "inf" and "nan", so the first character after the sign must be
    // a digit or a point. An empty text or a lone "-" ends here too.
    const std::size_t digitsStart = !text.empty() && text.front() == '-' ? 1 : 0;
    if (digitsStart >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[digitsStart])) || text[digitsStart] == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The number must reach the end of the text: "12abc" stops at the "a" and "1,5" at the comma,
    // whatever the locale. A value too large for a double, such as "1e999", comes back as an
    // error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Halves to even, as the default rounding mode rounds.
std::optional<int16_t> roundedTo16Bits(double value) {
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding and before the cast, because casting a double that does
    // not fit is undefined. So 32767.4 passes as 32767, while 32767.5 rounds to 32768 and gives
    // none.
    if (!(rounded >= std::numeric_limits<int16_t>::min() && rounded <= std::numeric_limits<int16_t>::max()))
        return std::nullopt;
    return static_cast<int16_t>(rounded);
}

// The text to store for value: in double quotes when reading would otherwise trim its blanks or
// take away the quotes around it, since reading drops one pair of quotes.
std::string storedForm(const std::string& value) {
    const bool blankAtAnEnd = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    // The size test keeps a lone quote mark, whose first and last character are the same one, from
    // counting as a quoted text.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return blankAtAnEnd || quoted ? '"' + value + '"' : value;
}

// Takes $HOME when it is set and not empty, then the user's entry in the password database; empty
// when neither gives a folder.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return {};
}

// One row for every key: where it stands, and how its value is read from and written to its text.
struct Setting {
    // The default in it serves both ways: reading passes it on for the key, and writing compares
    // against the value read with that same default.
    SettingKey where;
    // Gets the whole WindowSettings, not just its own field, because some rows need others: the
    // camera is parsed with the up axis, and each statistics row keeps the other's half of the
    // shared Statistics value.
    void (*read)(WindowSettings& values, std::string_view text);
    std::string (*text)(const WindowSettings& values);
    bool option = false;  // set in the options dialog
};

// None becomes an empty text, which TwipsFromSetting reads back as none.
std::string twipsText(const std::optional<int32_t>& twips) { return twips ? bareNumber(*twips) : std::string(); }

// The -1 that DecimalPlacesFromSetting gives for no usable number becomes an empty text and so
// survives a round trip.
std::string placesText(int8_t places) { return places >= 0 ? bareNumber(int{places}) : std::string(); }

//    section        key                   default
constexpr Setting kSettings[] = {
    // A first start writes for POV-Ray 3.7, as the command line does.
    {{"POVOptions", "MeshType", "4"},
     [](WindowSettings& v, std::string_view t) { v.MeshType = MeshTypeFromSetting(t); },
     [](const WindowSettings& v) { return bareNumber(v.MeshType); }, true},
    {{"POVOptions", "UpAxis", "Y"},
     [](WindowSettings& v, std::string_view t) { v.Up = UpAxisFromSetting(t); },
     [](const WindowSettings& v) { return std::string(v.Up == UpAxis::Z ? "Z" : "Y"); }, true},
    {{"General", "SourceDrive", ""},
     [](WindowSettings& v, std::string_view t) { v.SourceDrive = t; },
     [](const WindowSettings& v) { return v.SourceDrive; }},
    {{"General", "SourceFolder", ""},
     [](WindowSettings& v, std::string_view t) { v.SourceFolder = t; },
     [](const WindowSettings& v) { return v.SourceFolder; }},
    {{"OBJ_Import", "RemoveDegenerates", "True"},
     [](WindowSettings& v, std::string_view t) { v.RemoveDegenerates = RemoveDegeneratesFromSetting(t); },
     [](const WindowSettings& v) { return std::string(v.RemoveDegenerates ? "True" : "False"); }, true},
    {{"General", "Priority", "500"},
     [](WindowSettings& v, std::string_view t) { v.Priority = PriorityFromSetting(t); },
     [](const WindowSettings& v) { return bareNumber(v.Priority.value_or(500)); }},
    {{"General", "OutputFolder", ""},
     [](WindowSettings& v, std::string_view t) { v.OutputFolder = t; },
     [](const WindowSettings& v) { return v.OutputFolder; }, true},
    {{"General", "WindowLeft", ""},
     [](WindowSettings& v, std::string_view t) { v.WindowLeft = TwipsFromSetting(t); },
     [](const WindowSettings& v) { return twipsText(v.WindowLeft); }},
    {{"General", "WindowTop", ""},
     [](WindowSettings& v, std::string_view t) { v.WindowTop = TwipsFromSetting(t); },
     [](const WindowSettings& v) { return twipsText(v.WindowTop); }},
    {{"General", "WindowWidth", ""},
     [](WindowSettings& v, std::string_view t) { v.WindowWidth = TwipsFromSetting(t); },
     [](const WindowSettings& v) { return twipsText(v.WindowWidth); }},
    {{"General", "WindowHeight", ""},
     [](WindowSettings& v, std::string_view t) { v.WindowHeight = TwipsFromSetting(t); },
     [](const WindowSettings& v) { return twipsText(v.WindowHeight); }},
    {{"General", "WindowMaximized", "False"},
     [](WindowSettings& v, std::string_view t) { v.WindowMaximized = t == "True"; },
     [](const WindowSettings& v) { return std::string(v.WindowMaximized ? "True" : "False"); }},
    // Read after the up axis, which it is read with; none for a text that is none.
    {{"POVOptions", "Camera", ""},
     [](WindowSettings& v, std::string_view t) { v.Camera = cameraFromText(t, v.Up); },
     [](const WindowSettings& v) { return v.Camera ? textOf(*v.Camera) : std::string(); }},
    {{"POVOptions", "Crease", "60"},
     [](WindowSettings& v, std::string_view t) { v.SmoothingCrease = CreaseFromSetting(t); },
     [](const WindowSettings& v) { return v.SmoothingCrease < 0 ? std::string("Flat") : bareNumber(v.SmoothingCrease); }, true},
    {{"POVOptions", "CopyTextures", "False"},
     [](WindowSettings& v, std::string_view t) { v.CopyTextures = t == "True"; },
     [](const WindowSettings& v) { return std::string(v.CopyTextures ? "True" : "False"); }, true},
    {{"General", "DefaultAction", "0"},
     [](WindowSettings& v, std::string_view t) { v.Action = DefaultActionFromSetting(t); },
     [](const WindowSettings& v) { return bareNumber(static_cast<int>(v.Action)); }, true},
    {{"POVOptions", "RoundVertices", ""},
     [](WindowSettings& v, std::string_view t) { v.RoundVertices = DecimalPlacesFromSetting(t); },
     [](const WindowSettings& v) { return placesText(v.RoundVertices); }, true},
    {{"POVOptions", "RoundNormals", ""},
     [](WindowSettings& v, std::string_view t) { v.RoundNormals = DecimalPlacesFromSetting(t); },
     [](const WindowSettings& v) { return placesText(v.RoundNormals); }, true},
    {{"POVOptions", "RoundUVs", ""},
     [](WindowSettings& v, std::string_view t) { v.RoundUVs = DecimalPlacesFromSetting(t); },
     [](const WindowSettings& v) { return placesText(v.RoundUVs); }, true},
    {{"POVOptions", "StatisticsInScene", "True"},
     [](WindowSettings& v, std::string_view t) { v.Statistics = statisticsPlacesOf(t != "False", inMesh(v.Statistics)); },
     [](const WindowSettings& v) { return std::string(inScene(v.Statistics) ? "True" : "False"); }, true},
    {{"POVOptions", "StatisticsInMesh", "False"},
     [](WindowSettings& v, std::string_view t) { v.Statistics = statisticsPlacesOf(inScene(v.Statistics), t == "True"); },
     [](const WindowSettings& v) { return std::string(inMesh(v.Statistics) ? "True" : "False"); }, true},
};

void write(UserInterface& ui, const std::string& file, const Setting& s, const WindowSettings& values) {
    WriteINISetting(ui, file, std::string(s.where.section), std::string(s.where.key), s.text(values),
                    std::string(s.where.def));
}

}  // namespace

WindowSettings ReadSettings(const std::string& file) {
    WindowSettings values;
    // The table order matters here: if the camera's row came before the up axis's, the camera
    // would be parsed with the axis a fresh WindowSettings starts with.
    for (const Setting& s : kSettings)
        s.read(values, ReadINISetting(file, std::string(s.where.section), std::string(s.where.key), std::string(s.where.def)));
    return values;
}

void WriteSettings(UserInterface& ui, const std::string& file, const WindowSettings& values) {
    for (const Setting& s : kSettings) write(ui, file, s, values);
}

// Leaves the other keys, such as the window's placement, the source folder and the camera, as the
// file has them.
void WriteOptionSettings(UserInterface& ui, const std::string& file, const WindowSettings& values) {
    for (const Setting& s : kSettings)
        if (s.option) write(ui, file, s, values);
}

std::string ReadINISetting(const std::string& file, const std::string& section, const std::string& key,
                           const std::string& def) {
    return ReadINIString(section, key, def, kSettingSize, withIniExtension(file));
}

void WriteINISetting(UserInterface& ui, const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value, const std::string& def) {
    WriteINIString(ui, section, key, value, def, kSettingSize, withIniExtension(file));
}

std::string ReadINIString(const std::string& section, const std::string& key, const std::string& def, int32_t size,
                          const std::string& file) {
    // A negative size would turn into a huge unsigned one in the buffer's allocation. The result
    // is then empty, not the default.
    if (size <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    const std::size_t n = platform::GetPrivateProfileString(section, key, def, buffer.data(), buffer.size(), file);
    return {buffer.data(), n};
}

void WriteINIString(UserInterface& ui, const std::string& section, const std::string& key, const std::string& value,
                    const std::string& def, int32_t size, const std::string& file) {
    // The clamp to 0 keeps a negative size from converting to a huge limit that every value would
    // pass. A value that is too long is reported and the stored one stays.
    if (value.size() > static_cast<std::size_t>(std::max(size, 0))) {
        ui.beep();
        ui.message("TO DO:Write an error routine for this condition (INI string too large)!", Buttons::OK);
        return;
    }
    // Compares with what a reader would get, default included: when CopyTextures is off and its
    // key is absent, both sides are "False" and no key is added. The compare is of text, so a
    // stored "4.0" is replaced by "4".
    if (ReadINIString(section, key, def, size, file) == value) return;
    // A settings file that cannot be written keeps what it held; the program goes on without it.
    (void)platform::WritePrivateProfileString(section, key, storedForm(value), file);
}

std::string SettingsFilePath() {
    constexpr const char* kName = "Marlquin.INI";
    // Only an absolute $XDG_CONFIG_HOME counts; a relative one is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/" + kName;
    return homeFolder() + "/.config/" + kName;
}

bool RunningStandalone() { return true; }

// Rounds instead of rejecting fractions, so "3.6" gives 4. Whether a dialect with that number
// exists is not checked: "99" stays 99.
int16_t MeshTypeFromSetting(std::string_view text) {
    const std::optional<double> number = numberIn(text);
    const std::optional<int16_t> meshType = number ? roundedTo16Bits(*number) : std::nullopt;
    return meshType.value_or(kMeshTypeOfAnyOtherText);
}

// The compare is exact, so any text but these two, an empty one included, means Y.
UpAxis UpAxisFromSetting(std::string_view text) { return text == "Z" || text == "z" ? UpAxis::Z : UpAxis::Y; }

// Only the exact text "False" turns the removal off; "false" or "0" leaves it on.
bool RemoveDegeneratesFromSetting(std::string_view text) { return text != "False"; }

// A negative crease stands for flat and is reached by the word alone: "-1" is out of range and
// gives the default, as "180.5" does. Fractions are kept.
double CreaseFromSetting(std::string_view text) {
    if (text == "Flat") return -1;
    const std::optional<double> number = numberIn(text);
    return number && *number >= 0 && *number <= 180 ? *number : kDefaultCrease;
}

DefaultAction DefaultActionFromSetting(std::string_view text) {
    const std::optional<double> number = numberIn(text);
    // An empty optional equals no number, so unreadable text falls through to Convert. The compare
    // is by value: "1.0" is Import, "1.5" is Convert.
    if (number == 1) return DefaultAction::Import;
    if (number == 2) return DefaultAction::Animate;
    return DefaultAction::Convert;
}

int8_t DecimalPlacesFromSetting(std::string_view text) {
    const std::optional<double> number = numberIn(text);
    // Fractions are refused, not rounded: "3.0" gives 3, "2.5" gives -1. The range test comes
    // first, so the cast below always gets a small whole number.
    if (!number || *number < 0 || *number > kMostDecimalPlaces || *number != std::floor(*number)) return -1;
    return static_cast<int8_t>(*number);
}

// Unlike the mesh type, a number out of range is kept and clamped: "5" gives 10 and "99999" gives
// 3000. Text that is no number gives none, for which the table writes 500.
std::optional<int16_t> PriorityFromSetting(std::string_view text) {
    const std::optional<double> number = numberIn(text);
    if (!number) return std::nullopt;
    const double rounded = std::clamp(std::nearbyint(*number), double{kLowestPriority}, double{kHighestPriority});
    return static_cast<int16_t>(rounded);
}

// The empty default of the window's keys gives none, so a placement never stored can be told from
// one at 0. Negative positions are kept.
std::optional<int32_t> TwipsFromSetting(std::string_view text) {
    const std::optional<double> number = numberIn(text);
    if (!number) return std::nullopt;
    const double rounded = std::nearbyint(*number);
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

}  // namespace marlquin
