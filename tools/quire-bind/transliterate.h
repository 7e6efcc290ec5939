// The nearest Latin form of a character, through ICU's transliteration: the
// binder's way to show a letter of any script with the letters of code page 437.
#pragma once
#include <string>
#include <string_view>

namespace quire::bind {

// The character written in Latin letters, as UTF-8 ("Москва" letter by letter
// gives "Moskva"); nothing for a combining mark or a format character, and
// the character itself when it has no Latin form. The transliterator is made
// on the first call, so a text that needs none never pays for ICU's start.
std::string LatinForm(char32_t codePoint);

// Puts the text (UTF-8) in Unicode's composed form, so that a letter written
// with its accent as a combining mark after it, as some systems save "é",
// is the one character that code page 437 may have. ASCII text, text already
// composed and text that is not UTF-8 (whose faults are reported as they
// stand) are left as they are.
void ComposeLetters(std::string& text);

// True when the character shows as a glyph of its own on a terminal: not a
// control or format character (a joiner, a direction mark), a combining mark,
// a line or paragraph separator, an unassigned or private one.
bool ShowsByItself(char32_t codePoint);

}  // namespace quire::bind
