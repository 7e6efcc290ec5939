// Whether the locale the environment names is UTF-8: the variables in the
// order setlocale takes them, empty ones passed over, and the character set's
// spellings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/cp437.h"

namespace quire {
namespace {

TEST(Locale, TheNamedCharacterSetDecidesUtf8) {
    struct Case {
        const char *all, *type, *lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-15@euro", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, nullptr, false},
        {"C", "C.UTF-8", "C.UTF-8", false},
        {"", "C.UTF-8", "C", true},
        {nullptr, "POSIX", "en_GB.UTF-8", false},
        {"fr_FR.Utf-8", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] :
             {std::pair{"LC_ALL", c.all}, {"LC_CTYPE", c.type}, {"LANG", c.lang}}) {
            if (value != nullptr) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
        EXPECT_EQ(platform::LocaleIsUtf8(), c.utf8)
            << "LC_ALL=" << (c.all ? c.all : "(unset)") << " LC_CTYPE=" << (c.type ? c.type : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

}  // namespace
}  // namespace quire
