// PlainLine and ReadRun: a line's plain text, and the runs of a screen-image line.
#include "manuscript/decode.h"

namespace quire {

DecoderState Decoder;

}  // namespace quire
