// The help screen: the first screenful of HELP.DOC in a frame, opened by H
// and F1 when start-up found the file.
#pragma once

namespace quire {

void ShowHelp();

}  // namespace quire
