// Program lines: which manuscript lines name a program, their markup read into
// a program name, a command tail and two options, the choice among the program
// lines on the screen (the X command), and the run with the screen handed to
// the child and taken back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct ProgramLinesState {
    bool NoPauseOption = false;  // -P: back at once after a successful run
    bool NoSwapOption = false;   // -S: read, and without effect here
    int Current = 0;             // the highlighted line while the reader chooses
};
extern ProgramLinesState ProgramLines;

// A program line's command.
struct ProgramCommand {
    std::string ProgramName;  // up to the first space, upper-cased; empty when the command begins with one
    std::string WrittenName;  // the same as the line writes it, for the look-up
    std::string CommandTail;  // after the first space, leading spaces removed
};

enum class Direction { Backward, Forward };

bool IsProgramLine(int line);
ProgramCommand ParseProgramLine(std::string_view text);
void SelectProgram();
void MoveSelection(Direction direction);
void ExecuteProgram(std::string_view text);

}  // namespace quire
