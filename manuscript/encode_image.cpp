// The areas inside an executable, ELF or PE as the file's own magic says:
// the manuscript's section found by name, written over in the executable's
// bytes (and in a copy of the viewer that replaces the output in one rename),
// or read back out of a bound viewer.
#include "manuscript/encode_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "manuscript/areas.h"
#include "manuscript/encode.h"

namespace quire::encode {

namespace {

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

// The file offset of the manuscript section: a file beginning "MZ" is a PE
// image, any other is read as ELF (whose check names what it is not).
bool FindManuscriptSection(std::span<const uint8_t> bytes, const std::string& path, uint64_t& offset,
                           std::string& error) {
    if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z')
        return FindPeSection(bytes, path, offset, error);
    return FindElfSection(bytes, path, offset, error);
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
