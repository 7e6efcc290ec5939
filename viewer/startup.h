// The spine of the viewer: program entry, start-up, the command loop with its
// two key tables, the quit question and the shutdown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quire {

struct ViewerState {
    uint8_t CommandKey = 0;
    bool RepeatOnEnter = false;
    bool RepeatSearch = false;
    uint8_t StartupAttribute = 0x07;
    std::string HelpFilePath;  // at most 80 characters
    bool HelpFileFound = false;
    std::string MarginText;
    std::vector<std::string> Parameters;  // the command-line parameters
};
extern ViewerState Viewer;

// Program entry: the layers' initialisation, StartUp, CommandLoop, Shutdown.
// Returns the exit code.
int RunViewer(int argc, char** argv);
void StartUp();
void CommandLoop();
void Shutdown();
void AskToQuit();

}  // namespace quire
