// The console's side of names and arguments: the console takes Unicode, so
// every glyph can be shown and typed, and a code page 437 name goes to the
// system as its glyphs in UTF-8 (the backend's files make UTF-16 of that).
#include "platform/cp437.h"

namespace quire::platform {

// Glyphs reach the console as UTF-16 whatever the environment says.
bool LocaleIsUtf8() { return true; }

// The glyphs' UTF-8, which the backend's files make UTF-16 of.
std::string LocaleFromCp437(std::string_view text) { return Utf8FromCp437(text); }

}  // namespace quire::platform
