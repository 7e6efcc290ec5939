// Display set-up and the colour schemes: rows, adapter class, bright
// backgrounds, the colour roles every drawing part uses, the colour parameter,
// Alt-C, and the shutdown that undoes the set-up.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

struct ColourRoles {
    uint8_t NormalColour = 0x07;
    uint8_t Highlight1Colour = 0x0E;
    uint8_t Highlight2Colour = 0x0A;
    uint8_t Highlight3Colour = 0x0F;
    uint8_t StatusColour = 0x70;
    uint8_t MessageColour = 0x1F;
    uint8_t FoundColour = 0x30;
};
extern ColourRoles Colours;

struct DisplayState {
    int AdapterClass = 3;                 // 1 monochrome, 2 colour without EGA/VGA, 3 EGA or VGA
    uint8_t StartupAttribute = 0x07;      // the console's attribute found at start
    std::vector<std::string> Parameters;  // the command-line parameters
};
extern DisplayState Display;

inline constexpr int SchemeCount = 19;

void SetUpDisplay();
void SetAdapterClass();
void BrightBackgrounds(int adapterClass);
void RestoreBlink(int adapterClass);
void ApplyColourScheme(uint8_t scheme);
void SchemeFromCommandLine();
// A whole number as the colour parameter is read: leading blanks, an optional
// sign, then decimal digits or "$" and hexadecimal digits, nothing after.
std::optional<int> ReadWholeNumber(std::string_view text);
void SetMessageColour();
void NextColourScheme();
void Shutdown();

}  // namespace quire
