// The title row and the key-hint row, and the small writers that the prompts
// and boxes share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// The help: the key hints offer F1 only when there is one, and the help screen
// reads the file when one is found, or else the copy the viewer carries.
struct HelpFileState {
    std::string HelpFilePath;  // at most 80 characters; empty: none found
    bool HelpFileSought = false;  // HelpFilePath holds the look-up's answer
    bool HelpFileFound = false;
};
extern HelpFileState HelpFile;

void ShowStatusBar();
void ShowPosition();
void ShowSectionName(int k, int left, int right);
void WriteAtCursor(std::string_view text);
void CentreOnRow(int left, int right, int row, uint8_t attribute, std::string_view text);
void ClearBottomRow();
void UseNormalColour();
std::string NumberText(uint16_t value, int width);
void TrimRight(std::string& text);

}  // namespace quire
