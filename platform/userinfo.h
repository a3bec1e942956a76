#pragma once
// Who uses this computer, from the password database: what the about box names as the
// registered user.
#include <optional>
#include <string>
#include <string_view>

namespace marlquin::platform {

inline constexpr std::string_view kNoUserInformation = "USER INFORMATION NOT AVAILABLE";

struct UserEntry {
    std::string login;
    std::string gecos;  // the comment field: full name, room, telephones, separated by commas
};

// The password database's entry of the user running the program; none when it has no entry.
std::optional<UserEntry> currentUserEntry();

// The full name (the comment field up to its first comma) when it names one, else the login
// name; nothing when neither holds more than blanks.
std::optional<std::string> registeredOwner(const UserEntry& entry);

// The registered owner of the running user's entry, else kNoUserInformation.
std::string registeredUserName();

// The user's organisation: Linux keeps none for its users, so there is none to give.
inline std::optional<std::string> registeredOrganisation() { return std::nullopt; }

}  // namespace marlquin::platform
