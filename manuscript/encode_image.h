// What the readers of the two executable formats share: a plain structure
// copied out of the file's bytes, and the look-up of the manuscript's section
// in each format, which checks its size and place.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace quire::encode {

// Copies a plain structure out of the file's bytes; false when it lies outside them.
template <typename T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t at, T& value) {
    if (at > bytes.size() || bytes.size() - at < sizeof value) return false;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return true;
}

// The file offset of the manuscript's section of exactly the areas' size,
// inside the file: .quire.manuscript in an ELF64 file, .quire in a PE image.
// False with error (naming path) when the file has none, or one of another size.
bool FindElfSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
                    std::string& error);
bool FindPeSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
                   std::string& error);

}  // namespace quire::encode
