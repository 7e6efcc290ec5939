// The manuscript areas inside the executable: one array in a section of its
// own (.quire.manuscript in ELF, .quire in PE, as the build names it) that
// quire-bind overwrites in a copy of the viewer. Unbound,
// it holds the smallest valid manuscript: one empty line in the first chunk.
#include "manuscript/areas.h"

namespace quire {

// Runs of zero bytes, to reach the few header fields the smallest manuscript sets.
#define QUIRE_ZEROS_10 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
#define QUIRE_ZEROS_100                                                                             \
    QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, \
        QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10
#define QUIRE_ZEROS_1000                                                                                  \
    QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100, \
        QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100
#define QUIRE_ZEROS_10000                                                                     \
    QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, \
        QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000

// Header up to the ChunkTable (2,463 bytes), ChunkTable word 1 = 1 and six
// empty words, LineCount = 1, LineTable word 1 = 0, zeros up to the first
// chunk (34,479 bytes), and there line 1: a lone carriage return.
// clang-format off
#define QUIRE_SMALLEST_AREAS                                                                     \
    QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_100,      \
        QUIRE_ZEROS_100, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10,         \
        QUIRE_ZEROS_10, QUIRE_ZEROS_10, 0, 0, 0,                                                 \
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                \
        1, 0,                                                                                    \
        0, 0,                                                                                    \
        QUIRE_ZEROS_10000, QUIRE_ZEROS_10000, QUIRE_ZEROS_10000, QUIRE_ZEROS_1000,               \
        QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_1000, QUIRE_ZEROS_100, QUIRE_ZEROS_100,  \
        QUIRE_ZEROS_100, QUIRE_ZEROS_100, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10,        \
        QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, QUIRE_ZEROS_10, 0, 0, 0, 0, 0, 0, 0, 0, \
        0, CarriageReturn
// clang-format on

static_assert([] {
    constexpr unsigned char bytes[] = {QUIRE_SMALLEST_AREAS};
    return sizeof bytes == HeaderSize + 1 && bytes[offset::ChunkTable] == 1 &&
           bytes[offset::LineCount] == 1 && bytes[HeaderSize] == CarriageReturn;
}());

// Not const: its bytes are whatever the binder wrote into this copy of the
// program, so no read of them may be folded at compile time.
__attribute__((section(QUIRE_MANUSCRIPT_SECTION), used)) unsigned char QuireManuscript[AreasSize] = {
    QUIRE_SMALLEST_AREAS};

}  // namespace quire
