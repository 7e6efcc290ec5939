// Transliteration through ICU: any script to Latin, then Latin to its plain
// ASCII letters, one character at a time.
#include "tools/quire-bind/transliterate.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace quire::bind {

namespace {

// The transliterator, made once and kept for the run; nullptr when ICU cannot
// make it (its data missing), and every character then keeps its own form.
icu::Transliterator* ToLatin() {
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transliterator.get();
}

}  // namespace

std::string LatinForm(char32_t codePoint) {
    // A combining mark (an accent written after its letter) is dropped: its
    // letter stands for both, as the Latin form of the composed letter would.
    // So is a format character (a direction mark), which shows nothing.
    const int8_t type = u_charType(static_cast<UChar32>(codePoint));
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return {};
    icu::UnicodeString text(static_cast<UChar32>(codePoint));
    if (icu::Transliterator* transliterator = ToLatin(); transliterator != nullptr)
        transliterator->transliterate(text);
    std::string form;
    text.toUTF8String(form);
    return form;
}

bool ShowsByItself(char32_t codePoint) {
    switch (u_charType(static_cast<UChar32>(codePoint))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED: return false;
        default: return true;
    }
}

}  // namespace quire::bind
