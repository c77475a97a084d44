// Animation attachments. (Placeholder until the models service lands.)
#include "gamelib.h"

int32_t AttachAnimation(int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t DetachAnimation(int32_t, int32_t) { return -1; }
int32_t SetAnimationTime(int32_t, int32_t, float) { return -1; }
float GetAnimationLength(int32_t, int32_t) { return -1.0f; }
