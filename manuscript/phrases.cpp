// The PhraseTable: the 128 phrases that the codes 7Fh to FEh of a text line
// stand for. The binder compresses with this same table, so it never changes.
#include "manuscript/phrases.h"

namespace quire {

// clang-format off
const std::array<std::string_view, 128> PhraseTable = {
    // 7Fh-86h
    " will ", " your ", " have ", " that ", ", and ", " the ", " you ", " and ",
    // 87h-8Eh
    " are ", "thing", " with", ".  Th", "ation", " not ", " for ", "s of ",
    // 8Fh-96h
    " life", " from", "e of ", "e to ", " this", "here ", "other", "they ",
    // 97h-9Eh
    " the", " to ", "    ", " is ", "ing ", " of ", "tion", " it ",
    // 9Fh-A6h
    " you", " in ", "ever", " can", " con", "ough", ".  I", "come",
    // A7h-AEh
    "ment", "ence", "can ", "all ", "time", "ther", " wor", " but",
    // AFh-B6h
    ".  ", " be", "   ", "ing", "ly ", " a ", " wh", "rea",
    // B7h-BEh
    " in", "ent", "ter", "ind", "he ", " re", "and", "for",
    // BFh-C6h
    "re ", " ma", " an", " we", "ed ", " th", "ist", " of",
    // C7h-CEh
    " is", "en ", "our", "ess", "ear", "one", " to", " on",
    // CFh-D6h
    "all", "ity", "ust", "ive", " it", "se ", "s ", "re",
    // D7h-DEh
    "at", "in", "es", "er", "se", " a", "an", "e ",
    // DFh-E6h
    "ou", "th", "on", " s", "de", "ch", "t ", "en",
    // E7h-EEh
    "is", "ar", "or", "al", "ow", "no", "  ", ", ",
    // EFh-F6h
    "le", "il", "li", "ay", "om", "tr", "y ", "ld",
    // F7h-FEh
    "as", "ir", "it", "ce", " m", "ed", "to", "us",
};
// clang-format on

}  // namespace quire
