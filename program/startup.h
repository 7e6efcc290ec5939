// The spine of the program, above every command's folder: program entry,
// start-up, the command loop with its two key tables and the quit question.
#pragma once
#include <cstdint>

namespace quire {

struct ViewerState {
    uint8_t CommandKey = 0;
};
extern ViewerState Viewer;

// Program entry: the layers' initialisation, StartUp, CommandLoop, Shutdown.
// Returns the exit code.
int RunViewer(int argc, char** argv);
void StartUp();
void CommandLoop();
void AskToQuit();

}  // namespace quire
