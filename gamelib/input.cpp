// Keyboard, joypad and mouse wheel. (Placeholder until the input service lands.)
#include "gamelib.h"
#include "internal.h"

namespace gamelib {
void InputStart() {}
void InputStop() {}
void InputHandleEvent(const SDL_Event&) {}
}  // namespace gamelib

int32_t IsKeyDown(int32_t) { return 0; }
int32_t ReadPadBits(int32_t) { return 0; }
int32_t AssignKeysToPadBit(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t TakeWheelTurns(int32_t) { return 0; }
int32_t ReadSecondStick(int32_t* x, int32_t* y, int32_t) {
  if (x) *x = 0;
  if (y) *y = 0;
  return 0;
}
