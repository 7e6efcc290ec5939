// The areas inside an ELF executable: the ELF64 section .quire.manuscript
// found through the section header string table.
#include <elf.h>

#include <cstring>

#include "manuscript/areas.h"
#include "manuscript/encode_image.h"

namespace quire::encode {

namespace {

constexpr char SectionName[] = ".quire.manuscript";

// Reads section header i of the file.
bool SectionHeader(std::span<const uint8_t> bytes, const Elf64_Ehdr& file, uint64_t i, Elf64_Shdr& section) {
    if (file.e_shentsize < sizeof(Elf64_Shdr) || i > UINT64_MAX / file.e_shentsize) return false;
    const uint64_t at = file.e_shoff + i * file.e_shentsize;
    return at >= file.e_shoff && ReadAt(bytes, at, section);
}

}  // namespace

// Checks that the section is PROGBITS of exactly the areas' size and lies
// inside the file.
bool FindElfSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
                    std::string& error) {
    Elf64_Ehdr file;
    if (!ReadAt(bytes, 0, file) || std::memcmp(file.e_ident, ELFMAG, SELFMAG) != 0 ||
        file.e_ident[EI_CLASS] != ELFCLASS64 || file.e_ident[EI_DATA] != ELFDATA2LSB) {
        error = path + " is not a 64-bit little-endian ELF executable";
        return false;
    }
    // Very many sections, or a string table index past the field's range, are
    // kept in section header 0.
    Elf64_Shdr first;
    if (file.e_shoff == 0 || !SectionHeader(bytes, file, 0, first)) {
        error = path + " has no readable section headers";
        return false;
    }
    const uint64_t count = file.e_shnum != 0 ? file.e_shnum : first.sh_size;
    const uint64_t namesIndex = file.e_shstrndx != SHN_XINDEX ? file.e_shstrndx : first.sh_link;
    Elf64_Shdr names;
    if (namesIndex >= count || !SectionHeader(bytes, file, namesIndex, names) ||
        names.sh_offset > bytes.size() || bytes.size() - names.sh_offset < names.sh_size) {
        error = path + " has no readable section name table";
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        Elf64_Shdr section;
        if (!SectionHeader(bytes, file, i, section)) break;
        if (section.sh_name >= names.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + section.sh_name);
        if (strnlen(name, names.sh_size - section.sh_name) != sizeof SectionName - 1 ||
            std::memcmp(name, SectionName, sizeof SectionName - 1) != 0)
            continue;
        if (section.sh_type != SHT_PROGBITS || section.sh_size != AreasSize) {
            error = path + ": section " + SectionName + " is not PROGBITS of " + std::to_string(AreasSize) +
                    " bytes (type " + std::to_string(section.sh_type) + ", " +
                    std::to_string(section.sh_size) + " bytes)";
            return false;
        }
        if (section.sh_offset > bytes.size() || bytes.size() - section.sh_offset < AreasSize) {
            error = path + ": section " + SectionName + " lies outside the file";
            return false;
        }
        offset = section.sh_offset;
        return true;
    }
    error = path + " has no section " + SectionName + " (not a quire viewer)";
    return false;
}

}  // namespace quire::encode
