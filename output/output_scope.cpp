// The output range, RangeFirst and RangeLast, and OutputScope, the question
// that sets it to the whole manuscript, the section or the lines on the screen.
#include "output/output_scope.h"

#include <algorithm>

#include "manuscript/areas.h"
#include "platform/keyboard.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/window.h"

namespace quire {

OutputRange Range;

// Blanks the message line, asks the scope question with S as the default and
// sets the range from the answer; Enter is S, and S is W without sections.
void OutputScope() {
    uint8_t choice =
        AskChoice(" <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) ", 'S', "CSW\x1B", true);
    if (choice == keys::Esc) {
        Prompts.PromptKey = keys::Esc;
        return;
    }
    Prompts.PromptKey = 0;
    if (choice == keys::Enter) choice = 'S';
    if (choice == 'S' && SectionCount() == 0) choice = 'W';
    switch (choice) {
        case 'W': Range = {1, LineCount()}; break;
        case 'S': {
            const uint16_t first = SectionStart();
            Range = {first, SectionEnd()};
            break;
        }
        default: {
            const int last = std::min(Window.TopLine + Video.ScreenRows - 3, static_cast<int>(LineCount()));
            Range = {Window.TopLine, static_cast<uint16_t>(last)};
            break;
        }
    }
}

}  // namespace quire
