// The console's side of names and arguments: the console takes Unicode, so
// every glyph can be shown and typed, and a code page 437 name goes to the
// system as its glyphs in UTF-8 (the backend's files make UTF-16 of that).
#include "platform/cp437.h"

namespace quire::platform {

// Glyphs reach the console as UTF-16 whatever the environment says.
bool LocaleIsUtf8() { return true; }

// ASCII as it is, the bytes 80h-FFh as their glyphs.
std::string LocaleFromCp437(std::string_view text) {
    std::string out;
    for (unsigned char byte : text) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            AppendUtf8(out, Cp437Glyphs[byte]);
        }
    }
    return out;
}

}  // namespace quire::platform
