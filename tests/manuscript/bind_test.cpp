// The areas in a real linked executable: bound into a copy of the viewer and
// read back, the section of this very test program, and every refusal, after
// which no temporary file stays behind.
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "manuscript_fixture.h"

namespace quire::test {
namespace {

namespace fs = std::filesystem;

// The built quire-unbound when there is one, else this program.
std::string ViewerPath() {
    const std::string unbound = BuildDirectory() + "/quire-unbound";
    // access returns 0 only when the file exists and this process may execute it. The fallback
    // works because this test program has a manuscript section of its own, and /proc/self/exe
    // leads to its file.
    return access(unbound.c_str(), X_OK) == 0 ? unbound : "/proc/self/exe";
}

// A file that cannot be opened gives an empty vector and no error, so a caller that indexes into
// the result depends on the path being readable.
std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file that already exists. The stream closes on return, so the bytes are in the file
// before the next call opens it.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch directory of its own for each test.
class Bind : public ::testing::Test {
  protected:
    void SetUp() override {
        // With an empty path, dir / name would be relative to the working directory, and the tests
        // would write and list their files there.
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        encode::ManuscriptContent content = Content({Encoded("Bound line one"), Encoded("and two")});
        content.title = "Bound";
        areas = BuildAreas(content);
    }

    // Names of the files in the scratch directory.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        // directory_iterator gives no fixed order, and the expected lists are written in sorted
        // order. Subdirectories are named too, but not entered.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory scratch;
    fs::path dir;
    std::vector<uint8_t> areas;
};

TEST_F(Bind, BoundViewerReadsBack) {
    const std::string viewer = ViewerPath();
    const fs::path output = dir / "quire";
    std::string error;
    ASSERT_TRUE(encode::BindIntoExecutable(viewer, output, areas, error)) << error;
    std::vector<uint8_t> back;
    ASSERT_TRUE(encode::ReadAreasFromExecutable(output, back, error)) << error;
    EXPECT_EQ(back, areas);
    EXPECT_EQ(Files(), std::vector<std::string>{"quire"}) << "no temporary file left";

    // stat follows symbolic links, so with the /proc/self/exe fallback this is the mode of the
    // program's file, not of the link.
    struct stat from, to;
    ASSERT_EQ(stat(viewer.c_str(), &from), 0);
    ASSERT_EQ(stat(output.c_str(), &to), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type. Without the
    // execute bits the bound viewer could not be started.
    EXPECT_EQ(to.st_mode & 07777, from.st_mode & 07777);
    const std::vector<uint8_t> before = FileBytes(viewer), after = FileBytes(output);
    // Binding overwrites bytes in place and adds none. The loop below indexes both vectors by one
    // length, so a difference has to end the test here.
    ASSERT_EQ(before.size(), after.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_GT(changed, 0u);
    // A byte that already had its new value is not counted, so the size of the areas is a ceiling
    // and not the exact number.
    EXPECT_LE(changed, AreasSize) << "only the manuscript section changes";

    // Bound again over the existing output, and in place over itself.
    areas[offset::ManuscriptTitle + 1] = 'R';
    // The title's length byte lies just before the patched one, so Bound becomes Round at the same
    // length. The output still holds the old title, and the read below can match only if binding
    // again took effect.
    ASSERT_TRUE(encode::BindIntoExecutable(viewer, output, areas, error)) << error;
    // Source and destination are the same file here, and it is a viewer that has been bound
    // already.
    ASSERT_TRUE(encode::BindIntoExecutable(output, output, areas, error)) << error;
    ASSERT_TRUE(encode::ReadAreasFromExecutable(output, back, error)) << error;
    EXPECT_EQ(back, areas);
    EXPECT_EQ(Files(), std::vector<std::string>{"quire"});
}

TEST_F(Bind, OwnSectionHoldsTheEmbeddedAreas) {
    std::vector<uint8_t> own;
    std::string error;
    ASSERT_TRUE(encode::ReadAreasFromExecutable("/proc/self/exe", own, error)) << error;
    // One side is read from the file on disk, the other is the array in this process's memory, so
    // they agree only while nothing has written to the array.
    EXPECT_TRUE(std::equal(own.begin(), own.end(), QuireManuscript));
}

// Changes the manuscript section's header in a copy of the viewer: its type,
// its size, and when renamed the last letter of its name, so that the copy has
// no manuscript section at all.
void PatchSection(std::vector<uint8_t>& bytes, uint32_t type, uint64_t size, bool renamed = false) {
    // The headers are copied out and back with memcpy because the offsets in the file promise no
    // alignment for the structs. Nothing is checked against the vector's size: bytes must hold a
    // complete ELF64 file.
    Elf64_Ehdr file;
    std::memcpy(&file, bytes.data(), sizeof file);
    Elf64_Shdr names;
    // e_shstrndx is the index of the section that stores the section names; each sh_name is an
    // offset into it.
    std::memcpy(&names, bytes.data() + file.e_shoff + file.e_shstrndx * file.e_shentsize, sizeof names);
    for (int i = 0; i < file.e_shnum; ++i) {
        uint8_t* at = bytes.data() + file.e_shoff + i * file.e_shentsize;
        Elf64_Shdr section;
        std::memcpy(&section, at, sizeof section);
        char* name = reinterpret_cast<char*>(bytes.data() + names.sh_offset + section.sh_name);
        if (std::string_view(name) != ".quire.manuscript") continue;
        // name points into bytes, so this edits the copy itself. The length stays the same, which
        // leaves the offsets of the other names valid.
        if (renamed) name[std::strlen(name) - 1] = 'X';
        section.sh_type = type;
        section.sh_size = size;
        std::memcpy(at, &section, sizeof section);
        return;
    }
    // FAIL returns from this helper only; the calling test is marked as failed but runs on.
    FAIL() << "no manuscript section to patch";
}

TEST_F(Bind, RefusalsLeaveNothingBehind) {
    const std::vector<uint8_t> viewer = FileBytes(ViewerPath());
    std::vector<uint8_t> wrongSize = viewer, wrongType = viewer, unnamed = viewer;
    // Each copy is wrong in one respect and keeps the right values elsewhere, so a refusal can be
    // traced to the size, the type or the name alone.
    PatchSection(wrongSize, SHT_PROGBITS, AreasSize - 1);
    PatchSection(wrongType, SHT_NOBITS, AreasSize);
    PatchSection(unnamed, SHT_PROGBITS, AreasSize, true);
    WriteBytes(dir / "wrong-size", wrongSize);
    WriteBytes(dir / "wrong-type", wrongType);
    WriteBytes(dir / "unnamed", unnamed);
    WriteBytes(dir / "text", {'h', 'e', 'l', 'l', 'o'});
    // An output that exists beforehand shows whether a refused bind has touched it.
    WriteBytes(dir / "output", {'o', 'l', 'd'});
    struct Refusal {
        std::string viewer, output, message;
        size_t areasSize = AreasSize;
    };
    const std::vector<Refusal> cases = {
        {dir / "text", dir / "output", "is not a 64-bit little-endian ELF executable"},
        {dir / "unnamed", dir / "output", "has no section .quire.manuscript"},
        {dir / "wrong-size", dir / "output", "is not PROGBITS of 165984 bytes (type 1, 165983 bytes)"},
        {dir / "wrong-type", dir / "output", "is not PROGBITS of 165984 bytes (type 8, 165984 bytes)"},
        {dir / "missing", dir / "output", "cannot open"},
        {ViewerPath(), dir / "no-such-dir" / "quire", "cannot create a temporary file in"},
        {ViewerPath(), dir / "output", "the areas are 100 bytes, not 165984", 100},
    };
    for (const Refusal& c : cases) {
        std::string error;
        std::vector<uint8_t> bytes = areas;
        // Cuts the areas only in the last case, to 100 bytes; in the others the size is already
        // AreasSize and nothing changes.
        bytes.resize(c.areasSize);
        EXPECT_FALSE(encode::BindIntoExecutable(c.viewer, c.output, bytes, error)) << c.viewer;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.viewer << ": " << error;
        // The five files written above and no more: neither a temporary file nor the paths that
        // the cases name but never create.
        EXPECT_EQ(Files(),
                  (std::vector<std::string>{"output", "text", "unnamed", "wrong-size", "wrong-type"}))
            << c.viewer;
        EXPECT_EQ(FileBytes(dir / "output"), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.viewer;
        if (c.viewer == ViewerPath()) continue;  // a sound viewer reads back
        std::vector<uint8_t> back;
        EXPECT_FALSE(encode::ReadAreasFromExecutable(c.viewer, back, error)) << c.viewer;
    }
}

// The Windows viewer of this build (quire.exe before binding).
std::string WindowsViewerPath() { return BuildDirectory() + "/viewers/quire-windows-x86_64.exe"; }

// Changes the .quire section's entry in a copy of the Windows viewer: its size
// in memory and in the file, and when renamed the last letter of its name.
void PatchPeSection(std::vector<uint8_t>& bytes, uint32_t virtualSize, uint32_t rawSize,
                    bool renamed = false) {
    // Offset 3Ch of the file holds the position of the PE signature. From there, 6 bytes on is the
    // number of sections and 20 bytes on the size of the optional header; the section table
    // follows that header, which starts at 24.
    uint32_t header = 0;
    uint16_t sections = 0, optionalSize = 0;
    std::memcpy(&header, bytes.data() + 0x3C, sizeof header);
    std::memcpy(&sections, bytes.data() + header + 6, sizeof sections);
    std::memcpy(&optionalSize, bytes.data() + header + 20, sizeof optionalSize);
    for (uint16_t i = 0; i < sections; ++i) {
        uint8_t* entry = bytes.data() + header + 24 + optionalSize + i * 40;
        // The name field is 8 bytes padded with NULs. Comparing all 8 keeps a longer name that
        // merely starts with .quire from matching.
        if (std::memcmp(entry, ".quire\0\0", 8) != 0) continue;
        if (renamed) entry[5] = 'X';
        // In a 40-byte section entry the size in memory is at 8 and the size in the file at 16.
        // The address between them, at 12, stays as it is.
        std::memcpy(entry + 8, &virtualSize, sizeof virtualSize);
        std::memcpy(entry + 16, &rawSize, sizeof rawSize);
        return;
    }
    FAIL() << "no .quire section to patch";
}

TEST_F(Bind, APeViewerBindsInItsSectionAndOneWithoutItIsRefused) {
    if (!fs::exists(WindowsViewerPath()))
        GTEST_SKIP() << "no windows-x86_64 viewer in this build";
    const std::vector<uint8_t> viewer = FileBytes(WindowsViewerPath());
    std::string error;
    ASSERT_TRUE(encode::BindIntoExecutable(WindowsViewerPath(), dir / "bound.exe", areas, error)) << error;
    std::vector<uint8_t> back;
    ASSERT_TRUE(encode::ReadAreasFromExecutable(dir / "bound.exe", back, error)) << error;
    EXPECT_EQ(back, areas);
    const std::vector<uint8_t> bound = FileBytes(dir / "bound.exe");
    ASSERT_EQ(bound.size(), viewer.size());
    size_t changed = 0;
    for (size_t i = 0; i < bound.size(); ++i) changed += bound[i] != viewer[i];
    EXPECT_GT(changed, 0u);
    EXPECT_LE(changed, AreasSize) << "only the manuscript section changes";
    // The loop below expects an empty directory after each case, so the bound viewer has to go
    // first.
    fs::remove(dir / "bound.exe");

    // For 165984 bytes this gives 325 blocks of 512, or 166400, the figure in the first message
    // below.
    const uint32_t raw = (AreasSize + 511) / 512 * 512;  // the file's alignment, as the linker rounds it
    std::vector<uint8_t> wrongSize = viewer, shortInFile = viewer, unnamed = viewer;
    PatchPeSection(wrongSize, AreasSize + 1, raw);
    // The size in memory is right here, but the file holds one byte less than the areas need.
    PatchPeSection(shortInFile, AreasSize, AreasSize - 1);
    PatchPeSection(unnamed, AreasSize, raw, true);
    struct Refusal {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // The last case is only 4 bytes long: it starts with MZ but ends before offset 3Ch, where the
    // position of the PE header would be.
    const Refusal cases[] = {
        {"wrong-size.exe", wrongSize,
         "section .quire is not of 165984 bytes (165985 bytes, 166400 in the file)"},
        {"short.exe", shortInFile,
         "section .quire is not of 165984 bytes (165984 bytes, 165983 in the file)"},
        {"unnamed.exe", unnamed, "has no section .quire (not a quire viewer)"},
        {"no-pe.exe", {'M', 'Z', 0, 0}, "is not a PE executable"},
    };
    for (const Refusal& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        EXPECT_FALSE(encode::BindIntoExecutable(dir / c.name, dir / "output.exe", areas, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(encode::ReadAreasFromExecutable(dir / c.name, back, error)) << c.name;
        EXPECT_FALSE(fs::exists(dir / "output.exe")) << c.name;
        fs::remove(dir / c.name);
        EXPECT_TRUE(Files().empty()) << c.name << ": no temporary file left";
    }
}

TEST_F(Bind, FailedWriteRemovesTheTemporaryFile) {
    // A directory in place of the output: the rename fails after the copy is written.
    fs::create_directory(dir / "taken");
    // The entry inside keeps the directory from being empty, so a plain remove could not clear it
    // out of the way either.
    fs::create_directory(dir / "taken" / "inside");
    std::string error;
    EXPECT_FALSE(encode::BindIntoExecutable(ViewerPath(), dir / "taken", areas, error));
    EXPECT_NE(error.find("cannot rename the new file to"), std::string::npos) << error;
    // Files does not descend, so inside is not listed; a leftover temporary file would stand
    // beside taken.
    EXPECT_EQ(Files(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace quire::test
