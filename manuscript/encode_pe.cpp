// The areas inside a PE image (quire.exe): the section .quire found by name in
// the section table that follows the COFF header and its optional header.
#include <cstring>

#include "manuscript/areas.h"
#include "manuscript/encode_image.h"

namespace quire::encode {

namespace {

constexpr char SectionName[] = ".quire";     // PE keeps a section's name in 8 bytes
constexpr uint64_t NewHeaderPointer = 0x3C;  // where the DOS header keeps the PE header's offset

#pragma pack(push, 1)
struct CoffHeader {
    char signature[4];  // "PE\0\0"
    uint16_t machine, numberOfSections;
    uint32_t timeDateStamp, pointerToSymbolTable, numberOfSymbols;
    uint16_t sizeOfOptionalHeader, characteristics;
};
struct SectionHeader {
    char name[8];
    uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData;
    uint32_t pointerToRelocations, pointerToLinenumbers;
    uint16_t numberOfRelocations, numberOfLinenumbers;
    uint32_t characteristics;
};
#pragma pack(pop)

// True when the 8-byte name field holds exactly the name (padded with NULs).
bool NamedAs(const char (&field)[8], std::string_view name) {
    char padded[8] = {};
    std::memcpy(padded, name.data(), name.size());
    return std::memcmp(field, padded, sizeof padded) == 0;
}

}  // namespace

// The section's size in memory must be the areas' size, and the file must
// hold all of its bytes (the raw size is rounded up to the file's alignment).
bool FindPeSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
                   std::string& error) {
    uint32_t coffAt = 0;
    CoffHeader coff;
    if (!ReadAt(bytes, NewHeaderPointer, coffAt) || !ReadAt(bytes, coffAt, coff) ||
        std::memcmp(coff.signature, "PE\0\0", 4) != 0) {
        error = path + " is not a PE executable";
        return false;
    }
    const uint64_t table = uint64_t{coffAt} + sizeof coff + coff.sizeOfOptionalHeader;
    for (uint64_t i = 0; i < coff.numberOfSections; ++i) {
        SectionHeader section;
        if (!ReadAt(bytes, table + i * sizeof section, section)) {
            error = path + " has no readable section table";
            return false;
        }
        if (!NamedAs(section.name, SectionName)) continue;
        if (section.virtualSize != AreasSize || section.sizeOfRawData < AreasSize) {
            error = path + ": section " + SectionName + " is not of " + std::to_string(AreasSize) +
                    " bytes (" + std::to_string(section.virtualSize) + " bytes, " +
                    std::to_string(section.sizeOfRawData) + " in the file)";
            return false;
        }
        if (section.pointerToRawData > bytes.size() || bytes.size() - section.pointerToRawData < AreasSize) {
            error = path + ": section " + SectionName + " lies outside the file";
            return false;
        }
        offset = section.pointerToRawData;
        return true;
    }
    error = path + " has no section " + SectionName + " (not a quire viewer)";
    return false;
}

}  // namespace quire::encode
