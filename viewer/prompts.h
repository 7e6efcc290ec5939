// The message line: the bottom row borrowed for a notice, a line of text or a
// yes/no question, and PromptKey, how the last question ended.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct PromptState {
    uint8_t PromptKey = 0;  // the key that ended the last question; 27 is Esc
};
extern PromptState Prompts;

void ShowMessage(std::string_view text);
std::string AskString(std::string_view prompt, std::string_view initial);
void AskYesNo(std::string_view question, bool& answer);
// Writes a question in the attribute on the bottom row from column 1, with the
// cursor shown back columns left of the text's end.
void DrawQuestion(uint8_t attribute, std::string_view text, int back);
// A question on the bottom row answered by one key: Enter (the default) or one
// of answers. With blankRow the row is blanked first, else the key hints stay
// right of the question.
uint8_t AskChoice(std::string_view question, char shownAnswer, std::string_view answers,
                  bool blankRow = false);

}  // namespace quire
