// The title row and the key-hint row, and the small writers that the prompts
// and boxes share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// The help file found at start-up: the key hints offer F1 only when there is
// one, and the help screen reads it.
struct HelpFileState {
    std::string HelpFilePath;  // at most 80 characters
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
