// Frames made ahead for a held key. While the reader pauses after a movement
// of the window, the same movement is run on the side and its frame made
// ready; when the key comes again, as a held key does, the state it left is
// taken and its frame goes out with no work between the key and its answer.
#pragma once
#include <cstdint>
#include <functional>

namespace quire {

// Runs command on the side for the key (extended, code): the state it leaves
// is kept and its screen made ready as the next frame, and the state in force
// stays as it was. command may change the window, the console, the line
// decoder and the grid's rows, nothing else.
void Foresee(bool extended, uint8_t code, const std::function<void()>& command);

// True when the key is the one foreseen: the state its command left becomes
// the state in force, in place of running the command again. The foresight is
// used up either way.
bool TakeForesight(bool extended, uint8_t code);

// Drops the foresight, before the state it was made from may change.
void DropForesight();

}  // namespace quire
