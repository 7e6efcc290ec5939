// The message line: notices, text questions, yes/no questions.
#include "viewer/prompts.h"

namespace quire {

PromptState Prompts;

}  // namespace quire
