// The registered user: the full name, else the login name.
#include "platform/userinfo.h"

#include <gtest/gtest.h>

namespace marlquin::platform {
namespace {

TEST(RegisteredUser, FullNameElseLoginName) {
    struct Case {
        UserEntry entry;
        std::optional<std::string> owner;
    };
    // The owner is the text before the first comma. If that is empty or only spaces, the login
    // name stands in, as ",Room 4" gives "ann"; a login name of one space counts as none, so
    // nothing is returned.
    const Case cases[] = {
        {{"ann", "Ann Smith,Room 4,555-1234,,"}, "Ann Smith"},
        {{"ann", "Ann Smith"}, "Ann Smith"},
        {{"ann", ",Room 4"}, "ann"},
        {{"ann", "  ,Ann"}, "ann"},
        {{"ann", ""}, "ann"},
        {{"", ""}, std::nullopt},
        {{" ", ","}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(registeredOwner(c.entry), c.owner) << c.entry.gecos;
}

}  // namespace
}  // namespace marlquin::platform
