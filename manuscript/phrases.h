// The PhraseTable: 128 phrases of the viewer itself, for the codes 7Fh to FEh.
// The binder compresses with the same table.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace quire {

inline constexpr uint8_t FirstPhraseCode = 0x7F;
inline constexpr uint8_t LastPhraseCode = 0xFE;

extern const std::array<std::string_view, 128> PhraseTable;

// True for the bytes that stand for a phrase when PhraseCompression is on.
inline bool IsPhraseCode(uint8_t c) { return c >= FirstPhraseCode && c <= LastPhraseCode; }
// The phrase a phrase code stands for.
inline std::string_view Phrase(uint8_t code) { return PhraseTable[code - FirstPhraseCode]; }

}  // namespace quire
