// Fuzzing the two readers of the manuscript: any input becomes a full areas
// image and every line is drawn and decoded. An input shorter than the areas
// is repeated, each copy followed by a carriage return, so that lines stay as
// short as the input and a run stays fast; an input of the areas' size or
// longer is cut and taken as it is. Byte 0, a header byte the viewer never
// reads, is the sideways shift.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "screen/video.h"
#include "viewer/window.h"

// One input: every line number up to one past the largest LineCount drawn and decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the areas' size on the heap, so that AddressSanitizer sees any read past them.
    std::vector<uint8_t> areas(quire::AreasSize, 0);
    const size_t period = size < areas.size() ? size + 1 : size;
    for (size_t i = 0; size > 0 && i < areas.size(); ++i)
        areas[i] = i % period < size ? data[i % period] : quire::CarriageReturn;
    quire::UseManuscript(areas.data());
    quire::Window.ColumnOffset = areas[0];  // LeftMargin is header byte 1, taken as it stands
    quire::Video.ScreenRows = 25;
    for (int line = 1; line <= quire::MaxLines + 1; ++line) {
        quire::DrawLine(static_cast<uint16_t>(line), 1 + line % 25);
        quire::PlainLine(static_cast<uint16_t>(line), true);
        quire::PlainLine(static_cast<uint16_t>(line), false);
    }
    return 0;
}
