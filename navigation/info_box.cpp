// The Info box: the manuscript's information lines centred in a framed box in
// the middle of the screen, over a saved window that gives the page back.
#include "navigation/info_box.h"

#include "manuscript/areas.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

// White on blue on a colour display, light grey on black otherwise.
ColourPair InfoColours() { return IsColourDisplay() ? ColourPair{15, 1} : ColourPair{7, 0}; }

namespace {

// Saves the rectangle under the box and draws the box with its lines.
void OpenInfoBox(ColourPair colours) {
    SaveWindow(8, 6, 72, 20, colours.fore, colours.back, SingleLines);
    SetTextAttribute(MakeAttribute(colours.fore, colours.back));
    for (int i = 1; i <= InfoLineCount(); ++i)
        WriteCentred(10, 70, 7 + i, colours.fore, colours.back, InfoLine(i));
}

}  // namespace

// The I command: the box until any key, then the covered cells and cursor back.
// After a resize the saved cells are those of the page at its old size: they
// are dropped, the page is drawn at the new size and the box opened over it
// again, so that closing it gives back the page as it now is.
void ShowInfoBox() {
    ColourPair colours = InfoColours();
    OpenInfoBox(colours);
    ReadKeyRedrawing([&] {
        RestoreWindow();
        ShowPageAndBars();
        OpenInfoBox(colours);
    });
    RestoreWindow();
    UseNormalColour();
}

}  // namespace quire
