// Frame, camera, projection and model drawing on OpenGL. (Placeholder until the render
// service lands: nothing is drawn.)
#include "gamelib.h"
#include "internal.h"

namespace gamelib {
bool RenderStart(int32_t, int32_t, int32_t) { return false; }
void RenderStop() {}
}  // namespace gamelib

int32_t SetClearColour(int32_t, int32_t, int32_t) { return 0; }
int32_t SetDrawTarget(int32_t) { return 0; }
int32_t ClearFrame() { return 0; }
int32_t RestrictDrawing(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t LiftDrawRestriction() { return 0; }
int32_t SetProjectionCentre(float, float) { return 0; }
int32_t PresentFrame() { return 0; }
int32_t SetClipDistances(float, float) { return 0; }
int32_t SetPerspectiveView(float) { return 0; }
int32_t AimCamera(Vec3, Vec3) { return 0; }
int32_t PoseCamera(Vec3, float, float, float) { return 0; }
int32_t DrawModel(int32_t) { return -1; }
