// The Info box: the manuscript's information lines in a framed box over the
// page, and the colours the help screen shares with it.
#pragma once

namespace quire {

struct ColourPair {
    int fore, back;
};
ColourPair InfoColours();
void ShowInfoBox();

}  // namespace quire
