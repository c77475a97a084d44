// Text drawing. (Placeholder until the text service lands: nothing is drawn.)
#include "gamelib.h"
#include "internal.h"

namespace gamelib {
void TextStop() {}
}  // namespace gamelib

uint32_t MakeColour(int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(r & 255) << 16) | (static_cast<uint32_t>(g & 255) << 8) |
         static_cast<uint32_t>(b & 255);
}
int32_t SetTextSize(int32_t) { return 0; }
int32_t DrawFormattedText(int32_t, int32_t, uint32_t, const char16_t*, ...) { return -1; }
