// The camera and projection as plain maths, so they can be checked without a window: where a
// world point lands on the screen for a given camera, and the matrices the renderer uploads.
//
// Eye space is left-handed like the world: x right, y up, z along the view direction. Clip space
// is OpenGL's (depth -1 at the near plane, +1 at the far plane, w = eye z). The viewport is
// always the whole screen; the projection centre shifts the picture, and RestrictDrawing only
// scissors, so a restricted area shows its part of the whole screen's picture at the same scale.
#pragma once

#include <cstdint>

#include "gamelib.h"
#include "model_data.h"

namespace gamelib {

struct ViewState {
  int32_t width = 1024;  // screen, pixels
  int32_t height = 768;
  Vec3 eye{0, 0, -10};
  Vec3 right{1, 0, 0};  // orthonormal camera axes in world space
  Vec3 up{0, 1, 0};
  Vec3 forward{0, 0, 1};
  float nearDistance = 1.0f;
  float farDistance = 1000.0f;
  float fovY = 1.0471976f;  // vertical field of view, radians (pi/3)
  float centreX = 512.0f;   // the pixel the view direction lands on
  float centreY = 384.0f;
};

// The defaults SetDrawTarget(-2) restores: camera at (0, 0, -10) looking at the origin, near 1,
// far 1000, field of view pi/3, projection centred on the screen.
ViewState DefaultView(int32_t width, int32_t height);

// Camera at position looking at target, up = +y made perpendicular to the view direction (+z
// when looking straight up or down). false, leaving the view unchanged, when position == target
// or either is not finite.
bool AimView(ViewState& view, Vec3 position, Vec3 target);
// Camera looking along (sin h cos v, -sin v, cos h cos v); twist rolls the camera's up towards
// its right. false, leaving the view unchanged, for non-finite input.
bool PoseView(ViewState& view, Vec3 position, float vertical, float horizontal, float twist);
// false (unchanged) unless 0 < near < far and both are finite.
bool SetClip(ViewState& view, float nearDistance, float farDistance);
// false (unchanged) unless 0 < fov < pi.
bool SetFov(ViewState& view, float fovY);

Mat4 ViewMatrix(const ViewState& view);        // world -> eye; Multiply (model_data.h) chains
Mat4 ProjectionMatrix(const ViewState& view);  // eye -> clip
// The projection for a GL viewport covering only the screen rectangle from (x1, y1) to (x2, y2)
// (top-left origin): every point keeps the pixel ProjectionMatrix gives it on the whole screen.
// Drawing with the viewport on the draw area clips geometry exactly at its edges.
Mat4 AreaProjectionMatrix(const ViewState& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Screen pixel (x right, y down, (0, 0) the top-left corner) where a world point appears; false
// when it lies behind the camera's eye plane. Ignores the clip distances.
bool ProjectToScreen(const ViewState& view, Vec3 world, float* x, float* y);

// Whether a box (model-space bounds under `world`) can touch the part of the screen from
// (x1, y1) to (x2, y2) between the clip planes. Conservative: may keep a box that is outside.
bool BoxMayBeVisible(const Mat4& clipFromModel, Vec3 boundsMin, Vec3 boundsMax, int32_t screenWidth,
                     int32_t screenHeight, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The library's current view (what SetDrawTarget, the camera and the projection calls change).
ViewState& CurrentView();

// Draws one instance as DrawModel does after finding it. Lets tests draw hand-built models.
// -1 when the library is not started or the instance has no data.
int32_t DrawModelInstance(const ModelInstance& instance);
// How many models DrawModelInstance has culled and drawn since the library started.
struct DrawCounts {
  uint64_t drawn = 0;
  uint64_t culled = 0;
  uint64_t drawCalls = 0;
};
DrawCounts ReadDrawCounts();
// Samples per pixel of the frame target (0: not multisampled, drawn straight into the window
// when it has depth); 0 before the start.
int32_t FrameSamples();
// Whether a GL_RENDERER string names one of Mesa's CPU rasterisers, which get no samples.
bool IsSoftwareRasteriser(const char* renderer);
// Lets the next StartLibrary multisample on a CPU rasteriser too, so tests and benchmarks on a
// machine without a GPU can reach the multisampled path.
void AllowSamplesInSoftware(bool allow);

}  // namespace gamelib
