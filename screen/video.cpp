// The cell grid and its writers.
#include "screen/video.h"

namespace quire {

VideoState Video;

}  // namespace quire
