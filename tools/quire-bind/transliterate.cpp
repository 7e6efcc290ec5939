// Transliteration through ICU: any script to Latin, then Latin to its plain
// ASCII letters, one character at a time.
#include "tools/quire-bind/transliterate.h"

#include <unicode/translit.h>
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
    icu::UnicodeString text(static_cast<UChar32>(codePoint));
    if (icu::Transliterator* transliterator = ToLatin(); transliterator != nullptr)
        transliterator->transliterate(text);
    std::string form;
    text.toUTF8String(form);
    return form;
}

}  // namespace quire::bind
