// What the starts of other programs share on a POSIX system: the programs a
// manuscript names (RunProgram) and the CUPS clients the printer runs, both
// started with posix_spawn.
#pragma once
#include <spawn.h>

namespace quire::platform {

// Sets up spawn attributes that start a child with every signal at its
// default and none blocked, whatever the viewer catches or holds back. The
// caller destroys them.
void InitChildAttributes(posix_spawnattr_t& attributes);

}  // namespace quire::platform
