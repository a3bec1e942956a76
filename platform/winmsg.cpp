/*
 * Keeps windows, their properties and the counted names in one table for the process, and delivers
 * a message as a plain nested call. sendMessage looks up the handle's record and runs its current
 * procedure through callWindowProc, so the answer is ready when it returns. Handle lookups go
 * through find, which records the error for an unknown handle, while isWindow asks the table
 * directly and records nothing. Placement calls go to the window's host when it has one and
 * otherwise to the record.
 */
#include "platform/winmsg.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace marlquin::winmsg {
namespace {

struct WindowRecord {
    WndProc proc = nullptr;
    WindowHost* host = nullptr;
    WindowPlacement placement;  // used when there is no host
    std::vector<std::pair<Atom, std::intptr_t>> props;
    // Set while WM_DESTROY is being handled, so a nested destroyWindow of the same handle fails
    // instead of sending the message again.
    bool destroying = false;
};

struct AtomRecord {
    std::string name;
    // Adds minus deletes. The record is erased when this reaches 0, so a stored count is at least
    // 1.
    int references = 0;
};

// Integer atoms lie below this value and string atoms from it up to 0xFFFF, so one comparison
// tells the two kinds apart.
constexpr Atom kFirstStringAtom = 0xC000;
constexpr std::size_t kMaxAtomName = 255;

// The tables live until the end of the program, so objects that delete their atom or unhook a
// window from a static destructor still find them.
struct Tables {
    std::unordered_map<Hwnd, WindowRecord> windows;
    Hwnd lastHandle = 0;
    std::unordered_map<Atom, AtomRecord> atoms;
    Error lastError = Error::None;
};

Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

// Gives false so that a caller can record the error and fail in one return statement.
bool fail(Error error) {
    tables().lastError = error;
    return false;
}

// The record of a live window. Pointers into the table are taken again after every call into a
// window procedure, which may create or destroy windows.
WindowRecord* find(Hwnd hwnd) {
    auto& windows = tables().windows;
    auto it = windows.find(hwnd);
    if (it == windows.end()) {
        // Recorded here, so callers that get null just return their own failure value.
        fail(Error::InvalidWindowHandle);
        return nullptr;
    }
    return &it->second;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// "#123" names the integer atom 123; 0 when the name is no integer atom.
Atom integerAtom(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return 0;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), value);
    // "#49151" gives 0xBFFF, the largest integer atom. "#49152" is out of range, and "#12a" fails
    // because the parse ends before the "a".
    if (ec != std::errc() || end != name.data() + name.size() || value == 0 || value >= kFirstStringAtom) return 0;
    return static_cast<Atom>(value);
}

}  // namespace

Error lastError() { return tables().lastError; }

Hwnd createWindow(WndProc proc, WindowHost* host) {
    if (proc == nullptr) {
        fail(Error::InvalidParameter);
        return 0;
    }
    Tables& t = tables();
    // Another increment would overflow the signed handle, so once the last one is given no more
    // windows can be made.
    if (t.lastHandle == std::numeric_limits<Hwnd>::max()) {
        fail(Error::InvalidParameter);
        return 0;
    }
    // Handles are never reused, so a stale handle can never reach a newer window.
    Hwnd hwnd = ++t.lastHandle;
    WindowRecord record;
    record.proc = proc;
    record.host = host;
    t.windows.emplace(hwnd, std::move(record));
    return hwnd;
}

bool destroyWindow(Hwnd hwnd) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return false;
    if (w->destroying) return fail(Error::InvalidWindowHandle);
    w->destroying = true;
    // The record is still in the table during this call, so the procedures can read the window's
    // properties and host while they clean up.
    sendMessage(hwnd, WM_DESTROY, 0, 0);
    // Erased by handle, since w is not to be used again after a window procedure has run.
    tables().windows.erase(hwnd);
    return true;
}

bool isWindow(Hwnd hwnd) { return tables().windows.contains(hwnd); }

WindowHost* windowHost(Hwnd hwnd) {
    WindowRecord* w = find(hwnd);
    return w == nullptr ? nullptr : w->host;
}

WndProc setWindowProc(Hwnd hwnd, WndProc proc) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return nullptr;
    if (proc == nullptr) {
        fail(Error::InvalidParameter);
        return nullptr;
    }
    WndProc previous = std::exchange(w->proc, proc);
    // Told after the new procedure is stored, so a host that sends the window a message from here
    // reaches the new one.
    if (w->host != nullptr) w->host->chainChanged();
    return previous;
}

WndProc windowProc(Hwnd hwnd) {
    WindowRecord* w = find(hwnd);
    return w == nullptr ? nullptr : w->proc;
}

LResult callWindowProc(WndProc proc, Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    if (proc == nullptr) return 0;
    return proc(hwnd, uMsg, wParam, lParam);
}

LResult sendMessage(Hwnd hwnd, std::uint32_t uMsg, WParam wParam, LParam lParam) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return 0;
    // The procedure is read before the call and w is not touched after it, so the procedure may
    // replace itself or destroy the window.
    return callWindowProc(w->proc, hwnd, uMsg, wParam, lParam);
}

bool setProp(Hwnd hwnd, Atom name, std::intptr_t value) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return false;
    if (name == 0) return fail(Error::InvalidParameter);
    for (auto& [atom, stored] : w->props) {
        if (atom == name) {
            // Replacing in place keeps one entry for each atom, which is why removeProp can stop
            // at the first match.
            stored = value;
            return true;
        }
    }
    w->props.emplace_back(name, value);
    return true;
}

std::intptr_t getProp(Hwnd hwnd, Atom name) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return 0;
    for (const auto& [atom, stored] : w->props)
        if (atom == name) return stored;
    // A missing property leaves lastError alone, and a stored 0 looks the same as a missing one.
    return 0;
}

std::intptr_t removeProp(Hwnd hwnd, Atom name) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return 0;
    auto it = std::find_if(w->props.begin(), w->props.end(), [name](const auto& p) { return p.first == name; });
    if (it == w->props.end()) return 0;
    std::intptr_t value = it->second;
    w->props.erase(it);
    return value;
}

Atom globalAddAtom(std::string_view name) {
    if (name.empty() || name.size() > kMaxAtomName) {
        fail(Error::InvalidParameter);
        return 0;
    }
    if (name[0] == '#') {
        Atom atom = integerAtom(name);
        if (atom == 0) fail(Error::InvalidParameter);
        return atom;
    }
    auto& atoms = tables().atoms;
    // The table is keyed by number, so a name is found by walking it. The spelling of the first
    // add is kept: "Size" and then "SIZE" give one atom with two references.
    for (auto& [atom, record] : atoms) {
        if (sameName(record.name, name)) {
            ++record.references;
            return atom;
        }
    }
    // Takes the lowest free number, so the number of a fully deleted atom can go to a different
    // name later. The counter is wider than Atom because a 16-bit one would wrap at 0xFFFF and the
    // loop would not end.
    for (unsigned candidate = kFirstStringAtom; candidate <= 0xFFFF; ++candidate) {
        Atom atom = static_cast<Atom>(candidate);
        if (!atoms.contains(atom)) {
            atoms.emplace(atom, AtomRecord{std::string(name), 1});
            return atom;
        }
    }
    fail(Error::NotFound);
    return 0;
}

Atom globalDeleteAtom(Atom atom) {
    if (atom != 0 && atom < kFirstStringAtom) return 0;  // integer atoms are not counted
    auto& atoms = tables().atoms;
    auto it = atoms.find(atom);
    if (it == atoms.end()) {
        fail(Error::NotFound);
        return atom;
    }
    if (--it->second.references == 0) atoms.erase(it);
    return 0;
}

int globalAtomCount(Atom atom) {
    const auto& atoms = tables().atoms;
    auto it = atoms.find(atom);
    return it == atoms.end() ? 0 : it->second.references;
}

bool getWindowPlacement(Hwnd hwnd, WindowPlacement* placement) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return false;
    if (placement == nullptr || placement->length != sizeof(WindowPlacement)) return fail(Error::InvalidParameter);
    if (w->host == nullptr) {
        *placement = w->placement;
        return true;
    }
    // The host fills a local record, so the caller's stays unchanged when the host fails. The
    // length is set afterwards, whatever the host left there.
    WindowPlacement read;
    if (!w->host->readPlacement(read)) return fail(Error::InvalidParameter);
    read.length = sizeof(WindowPlacement);
    *placement = read;
    return true;
}

bool setWindowPlacement(Hwnd hwnd, const WindowPlacement* placement) {
    WindowRecord* w = find(hwnd);
    if (w == nullptr) return false;
    if (placement == nullptr || placement->length != sizeof(WindowPlacement)) return fail(Error::InvalidParameter);
    if (w->host == nullptr) {
        w->placement = *placement;
        return true;
    }
    // When the host refuses, fail records the error and supplies the false.
    return w->host->writePlacement(*placement) || fail(Error::InvalidParameter);
}

}  // namespace marlquin::winmsg
