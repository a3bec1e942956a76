/*
 * Finds the running user's password entry and reduces it to one name to show, with a fixed text
 * when there is none.
 */
#include "platform/userinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace marlquin::platform {
namespace {

bool isBlankText(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::optional<UserEntry> currentUserEntry() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry's strings did not fit. From 16384 bytes, six doublings reach the
    // limit of 1 MiB, where the retries end.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // Null both when the user has no entry and when the lookup failed.
    if (found == nullptr) return std::nullopt;
    // The fields point into buffer, which ends with this function, so they are copied into
    // strings.
    return UserEntry{found->pw_name ? found->pw_name : "", found->pw_gecos ? found->pw_gecos : ""};
}

std::optional<std::string> registeredOwner(const UserEntry& entry) {
    std::string fullName = entry.gecos.substr(0, entry.gecos.find(','));
    if (!isBlankText(fullName)) return fullName;
    if (!isBlankText(entry.login)) return entry.login;
    return std::nullopt;
}

std::string registeredUserName() {
    const std::optional<UserEntry> entry = currentUserEntry();
    const std::optional<std::string> owner = entry ? registeredOwner(*entry) : std::nullopt;
    return owner ? *owner : std::string(kNoUserInformation);
}

}  // namespace marlquin::platform
