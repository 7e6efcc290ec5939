// The locale the environment names, as a terminal program on Linux reads it:
// whether it takes UTF-8, and code page 437 names and arguments turned into
// its encoding for the system.
#include <cctype>
#include <cstdlib>

#include "platform/cp437.h"

namespace quire::platform {

// Read from the locale's name as setlocale would choose it, without loading
// the locale: whether its character set is UTF-8 is all the viewer asks of
// it, and loading it costs every start a file of 350 KB mapped and read and
// the converters' cache. The character set is the name's part after the dot
// (before any @modifier), compared as glibc does: case and punctuation aside.
bool LocaleIsUtf8() {
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string characterSet;
    for (unsigned char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
        if (std::isalnum(c)) characterSet += static_cast<char>(std::tolower(c));
    return characterSet == "utf8";
}

// In a UTF-8 locale the bytes 80h-FFh become their glyphs' UTF-8, so that a
// name written as "café" in the manuscript names the file café; ASCII and the
// bytes of any other locale stay as they are.
std::string LocaleFromCp437(std::string_view text) {
    if (!LocaleIsUtf8()) return std::string(text);
    return Utf8FromCp437(text);
}

}  // namespace quire::platform
