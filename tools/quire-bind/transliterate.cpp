// Transliteration through ICU: any script to Latin, then Latin to its plain
// ASCII letters, one character at a time.
#include "tools/quire-bind/transliterate.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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

// True when every byte of the text is ASCII.
bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// True when the text is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

void ComposeLetters(std::string& text) {
    if (IsAscii(text) || !IsUtf8(text)) return;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composed = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || composed->isNormalizedUTF8(text, status) || U_FAILURE(status)) return;
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    composed->normalizeUTF8(0, text, sink, nullptr, status);
    if (U_SUCCESS(status)) text = std::move(result);
}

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
