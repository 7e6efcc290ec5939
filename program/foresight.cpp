// The state a movement of the window leaves, kept from a run on the side until
// its key comes (see foresight.h). Both copies hold only the grid's rows in
// use, a few kilobytes, allocated once.
#include "program/foresight.h"

#include <algorithm>
#include <vector>

#include "manuscript/decode.h"
#include "screen/console.h"
#include "screen/video.h"
#include "viewer/window.h"

namespace quire {

namespace {

// What a movement of the window changes.
struct MovementState {
    WindowState window;
    ConsoleState console;
    DecoderState decoder;
    int rows = 0;
    std::vector<platform::Cell> grid;  // the rows in use
};

struct ForesightState {
    bool made = false;
    bool extended = false;
    uint8_t code = 0;
    MovementState before;  // the state in force, put back after the run on the side
    MovementState after;   // the state the run left
};
ForesightState Foresight;

void Keep(MovementState& state) {
    state.window = Window;
    state.console = Console;
    state.decoder = Decoder;
    state.rows = Video.ScreenRows;
    state.grid.assign(Video.grid.begin(), Video.grid.begin() + state.rows * ScreenColumns);
}

void Restore(const MovementState& state) {
    Window = state.window;
    Console = state.console;
    Decoder = state.decoder;
    Video.ScreenRows = state.rows;
    std::copy(state.grid.begin(), state.grid.end(), Video.grid.begin());
}

}  // namespace

void Foresee(bool extended, uint8_t code, const std::function<void()>& command) {
    Keep(Foresight.before);
    command();
    Keep(Foresight.after);
    PrepareScreen();
    Restore(Foresight.before);
    Foresight.made = true;
    Foresight.extended = extended;
    Foresight.code = code;
}

bool TakeForesight(bool extended, uint8_t code) {
    const bool foreseen = Foresight.made && Foresight.extended == extended && Foresight.code == code;
    Foresight.made = false;
    if (foreseen) Restore(Foresight.after);
    return foreseen;
}

void DropForesight() { Foresight.made = false; }

}  // namespace quire
