// The areas inside an executable: the ELF64 section .quire.manuscript found
// through the section header string table, written over in the executable's
// bytes (and in a copy of the viewer that replaces the output in one rename),
// or read back out of a bound viewer.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "manuscript/areas.h"
#include "manuscript/encode.h"

namespace quire::encode {

namespace {

constexpr char SectionName[] = ".quire.manuscript";

// Reads the whole file.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open", path);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (got < 0) error = SystemError("cannot read", path);
    close(fd);
    return got == 0;
}

// Copies a plain structure out of the file's bytes; false when it lies outside them.
template <typename T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t at, T& value) {
    if (at > bytes.size() || bytes.size() - at < sizeof value) return false;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return true;
}

// Reads section header i of the file.
bool SectionHeader(std::span<const uint8_t> bytes, const Elf64_Ehdr& file, uint64_t i, Elf64_Shdr& section) {
    if (file.e_shentsize < sizeof(Elf64_Shdr) || i > UINT64_MAX / file.e_shentsize) return false;
    const uint64_t at = file.e_shoff + i * file.e_shentsize;
    return at >= file.e_shoff && ReadAt(bytes, at, section);
}

// The file offset of the manuscript section, after checking that it is
// PROGBITS of exactly the areas' size and lies inside the file.
bool FindManuscriptSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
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

}  // namespace

// Writes the areas over the manuscript section of an executable's bytes.
bool WriteAreasIntoImage(std::span<uint8_t> executable, std::span<const uint8_t> areas,
                         const std::string& name, std::string& error) {
    if (areas.size() != AreasSize) {
        error = "the areas are " + std::to_string(areas.size()) + " bytes, not " + std::to_string(AreasSize);
        return false;
    }
    uint64_t offset = 0;
    if (!FindManuscriptSection(executable, name, offset, error)) return false;
    std::memcpy(executable.data() + offset, areas.data(), AreasSize);
    return true;
}

// Copies the areas out of the manuscript section of an executable's bytes.
bool ReadAreasFromImage(std::span<const uint8_t> executable, const std::string& name,
                        std::vector<uint8_t>& areas, std::string& error) {
    uint64_t offset = 0;
    if (!FindManuscriptSection(executable, name, offset, error)) return false;
    areas.assign(executable.begin() + static_cast<ptrdiff_t>(offset),
                 executable.begin() + static_cast<ptrdiff_t>(offset + AreasSize));
    return true;
}

// Copies the viewer to outputPath with the areas written over its manuscript section.
bool BindIntoExecutable(const std::string& viewerPath, const std::string& outputPath,
                        std::span<const uint8_t> areas, std::string& error) {
    struct stat viewer;
    if (stat(viewerPath.c_str(), &viewer) != 0) {
        error = SystemError("cannot open", viewerPath);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(viewerPath, bytes, error) || !WriteAreasIntoImage(bytes, areas, viewerPath, error))
        return false;
    return ReplaceFile(outputPath, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                       viewer.st_mode & 07777, error);
}

// Reads the areas back out of a bound viewer.
bool ReadAreasFromExecutable(const std::string& path, std::vector<uint8_t>& areas, std::string& error) {
    std::vector<uint8_t> bytes;
    return ReadWholeFile(path, bytes, error) && ReadAreasFromImage(bytes, path, areas, error);
}

}  // namespace quire::encode
