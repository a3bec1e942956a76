#pragma once
// A small window-message layer: window handles, each with a window procedure that can be replaced
// (subclassing), window properties, a global atom table, sent messages, the MINMAXINFO record and
// the window placement. The size controls are written against it; the Qt bridge gives each real
// top-level window a handle here. Like the system it stands in for, it is one table for the
// process, used from the user-interface thread only.
#include <cstdint>
#include <string_view>

namespace marlquin::winmsg {

using Hwnd = std::int32_t;     // 0 is no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;  // wide enough to carry the address of a record
using LResult = std::intptr_t;
using Atom = std::uint16_t;    // 0 is no atom

using WndProc = LResult (*)(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam);

inline constexpr std::uint32_t WM_DESTROY = 2;
inline constexpr std::uint32_t WM_GETMINMAXINFO = 36;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The record of WM_GETMINMAXINFO, whose lParam is its address.
struct MinMaxInfo {
    Point ptReserved;
    Point ptMaxSize;
    Point ptMaxPosition;
    Point ptMinTrackSize;
    Point ptMaxTrackSize;
};
static_assert(sizeof(MinMaxInfo) == 40);

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline constexpr std::int32_t SW_SHOWNORMAL = 1;
inline constexpr std::int32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::int32_t SW_SHOWMAXIMIZED = 3;

// A window's show state and its restored (normal) rectangle, in pixels of the outer window.
// `length` must be the record's size for both placement calls.
struct WindowPlacement {
    std::uint32_t length = sizeof(WindowPlacement);
    std::uint32_t flags = 0;
    std::int32_t showCmd = SW_SHOWNORMAL;
    Point ptMinPosition;
    Point ptMaxPosition;
    Rect rcNormalPosition;
};
static_assert(sizeof(WindowPlacement) == 44);

// What stands behind a handle that shows a real window: the placement calls read and move it.
// Handles created without a host keep their placement in the table.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual bool readPlacement(WindowPlacement& placement) = 0;
    virtual bool writePlacement(const WindowPlacement& placement) = 0;
    // The window's procedure has been replaced: what it answers may have changed.
    virtual void chainChanged() {}
};

enum class Error { None, InvalidWindowHandle, InvalidParameter, NotFound };

// Why the last failing call of this layer failed; calls that succeed leave it alone.
Error lastError();

// A new window with its base procedure; `host` (may be null) is kept as a plain pointer.
Hwnd createWindow(WndProc proc, WindowHost* host = nullptr);
// Sends WM_DESTROY through the window's procedure chain, then the handle ends with its
// properties. False for a handle that does not exist (or is being destroyed already).
bool destroyWindow(Hwnd hwnd);
bool isWindow(Hwnd hwnd);
WindowHost* windowHost(Hwnd hwnd);

// Installs `proc` as the window's procedure and returns the one it replaces; null (and nothing
// changed) for a handle that does not exist or a null procedure.
WndProc setWindowProc(Hwnd hwnd, WndProc proc);
WndProc windowProc(Hwnd hwnd);
// Calls `proc` for the message; 0 for a null procedure.
LResult callWindowProc(WndProc proc, Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam);
// Calls the window's current procedure. A handle that does not exist gives 0 and lastError()
// InvalidWindowHandle. Sends from inside a window procedure to the same window nest.
LResult sendMessage(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam);

// Window properties, named by an atom (a string atom or an integer atom).
bool setProp(Hwnd hwnd, Atom name, std::intptr_t value);
std::intptr_t getProp(Hwnd hwnd, Atom name);     // 0 when missing
std::intptr_t removeProp(Hwnd hwnd, Atom name);  // the removed value, 0 when missing

// The global atom table. A name of up to 255 characters gives a string atom (0xC000 and up),
// compared without regard to case and counted: each add needs a delete. "#" and a decimal number
// from 1 to 0xBFFF gives that integer atom, which is not counted. 0 on failure.
Atom globalAddAtom(std::string_view name);
// 0 when done; the atom itself when it is no atom of the table.
Atom globalDeleteAtom(Atom atom);
// How many references a string atom has left (0: none); for tests and checks.
int globalAtomCount(Atom atom);

bool getWindowPlacement(Hwnd hwnd, WindowPlacement* placement);
bool setWindowPlacement(Hwnd hwnd, const WindowPlacement* placement);

}  // namespace marlquin::winmsg
