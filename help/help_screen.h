// The help screen: the first screenful of HELP.DOC in a frame.
#pragma once

namespace quire {

void ShowHelp();

}  // namespace quire
