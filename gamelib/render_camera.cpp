// The camera and projection maths: view axes from AimCamera / PoseCamera, the matrices, and the
// projection of a point or a box onto the screen.
#include "render_camera.h"

#include <algorithm>
#include <cmath>

namespace gamelib {
namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 ToVec(const double a[3]) {
  return {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
}

// right = up x forward, the left-handed basis: looking along +z with up +y, right is +x.
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalise(double v[3]) {
  const double len = std::sqrt(Dot(v, v));
  if (!(len > 1e-12)) return false;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
  return true;
}

}  // namespace

ViewState DefaultView(int32_t width, int32_t height) {
  ViewState v;
  v.width = width;
  v.height = height;
  v.centreX = static_cast<float>(width) * 0.5f;
  v.centreY = static_cast<float>(height) * 0.5f;
  AimView(v, {0, 0, -10}, {0, 0, 0});
  return v;
}

bool AimView(ViewState& view, Vec3 position, Vec3 target) {
  if (!Finite(position) || !Finite(target)) return false;
  double f[3] = {double(target.x) - position.x, double(target.y) - position.y,
                 double(target.z) - position.z};
  if (!Normalise(f)) return false;
  // +y with its part along the view direction taken away; straight up or down it vanishes and
  // +z takes its place, so the top of a vertical picture points along +z.
  const double y[3] = {0, 1, 0};
  double u[3] = {y[0] - f[1] * f[0], y[1] - f[1] * f[1], y[2] - f[1] * f[2]};
  if (!Normalise(u)) {
    const double z[3] = {0, 0, 1};
    u[0] = z[0] - f[2] * f[0];
    u[1] = z[1] - f[2] * f[1];
    u[2] = z[2] - f[2] * f[2];
    Normalise(u);
  }
  double r[3];
  Cross(u, f, r);
  view.eye = position;
  view.forward = ToVec(f);
  view.up = ToVec(u);
  view.right = ToVec(r);
  return true;
}

bool PoseView(ViewState& view, Vec3 position, float vertical, float horizontal, float twist) {
  if (!Finite(position) || !std::isfinite(vertical) || !std::isfinite(horizontal) ||
      !std::isfinite(twist)) {
    return false;
  }
  const double sh = std::sin(double(horizontal)), ch = std::cos(double(horizontal));
  const double sv = std::sin(double(vertical)), cv = std::cos(double(vertical));
  const double f[3] = {sh * cv, -sv, ch * cv};
  // The up of the unrolled camera: +y tilted with the view, (0, 1, 0) when v = 0; defined also
  // when looking straight up or down.
  const double u0[3] = {sh * sv, cv, ch * sv};
  double r0[3];
  Cross(u0, f, r0);
  const double st = std::sin(double(twist)), ct = std::cos(double(twist));
  const double u[3] = {u0[0] * ct + r0[0] * st, u0[1] * ct + r0[1] * st, u0[2] * ct + r0[2] * st};
  const double r[3] = {r0[0] * ct - u0[0] * st, r0[1] * ct - u0[1] * st, r0[2] * ct - u0[2] * st};
  view.eye = position;
  view.forward = ToVec(f);
  view.up = ToVec(u);
  view.right = ToVec(r);
  return true;
}

bool SetClip(ViewState& view, float nearDistance, float farDistance) {
  if (!std::isfinite(nearDistance) || !std::isfinite(farDistance) || !(nearDistance > 0) ||
      !(farDistance > nearDistance)) {
    return false;
  }
  view.nearDistance = nearDistance;
  view.farDistance = farDistance;
  return true;
}

bool SetFov(ViewState& view, float fovY) {
  if (!std::isfinite(fovY) || !(fovY > 0.0f) || !(fovY < 3.14159f)) return false;
  view.fovY = fovY;
  return true;
}

Mat4 ViewMatrix(const ViewState& v) {
  Mat4 m;
  const Vec3 axes[3] = {v.right, v.up, v.forward};
  for (int row = 0; row < 3; ++row) {
    const Vec3& a = axes[row];
    m.m[0 + row] = a.x;
    m.m[4 + row] = a.y;
    m.m[8 + row] = a.z;
    m.m[12 + row] = -(a.x * v.eye.x + a.y * v.eye.y + a.z * v.eye.z);
  }
  m.m[3] = m.m[7] = m.m[11] = 0.0f;
  m.m[15] = 1.0f;
  return m;
}

Mat4 ProjectionMatrix(const ViewState& v) {
  // Pixels per unit of x/z and y/z: half the screen height spans half the field of view.
  const double t = std::tan(double(v.fovY) * 0.5);
  const double w = v.width, h = v.height;
  const double n = v.nearDistance, f = v.farDistance;
  Mat4 p;
  p.m = {};
  p.m[0] = static_cast<float>(h / (w * t));
  p.m[5] = static_cast<float>(1.0 / t);
  // The centre's offset from the screen's middle, in normalised device units, times eye z.
  p.m[8] = static_cast<float>((2.0 * v.centreX - w) / w);
  p.m[9] = static_cast<float>((h - 2.0 * v.centreY) / h);
  p.m[10] = static_cast<float>((f + n) / (f - n));
  p.m[11] = 1.0f;
  p.m[14] = static_cast<float>(-2.0 * f * n / (f - n));
  return p;
}

Mat4 AreaProjectionMatrix(const ViewState& v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const Mat4 full = ProjectionMatrix(v);
  const double w = v.width, h = v.height;
  const double vw = std::max(1, x2 - x1), vh = std::max(1, y2 - y1);
  const double vx = x1, vy = h - y2;  // GL's viewport origin is the bottom-left corner
  // ndc' = a * ndc + b, so that the area's edges land on -1 and +1.
  const double ax = w / vw, bx = (w - 2.0 * vx - vw) / vw;
  const double ay = h / vh, by = (h - 2.0 * vy - vh) / vh;
  Mat4 remap;
  remap.m = {};
  remap.m[0] = static_cast<float>(ax);
  remap.m[12] = static_cast<float>(bx);
  remap.m[5] = static_cast<float>(ay);
  remap.m[13] = static_cast<float>(by);
  remap.m[10] = 1.0f;
  remap.m[15] = 1.0f;
  return Multiply(remap, full);
}

bool ProjectToScreen(const ViewState& v, Vec3 world, float* x, float* y) {
  const double d[3] = {double(world.x) - v.eye.x, double(world.y) - v.eye.y,
                       double(world.z) - v.eye.z};
  const double r[3] = {v.right.x, v.right.y, v.right.z};
  const double u[3] = {v.up.x, v.up.y, v.up.z};
  const double f[3] = {v.forward.x, v.forward.y, v.forward.z};
  const double ez = Dot(d, f);
  if (!(ez > 0.0)) return false;
  const double scale = double(v.height) * 0.5 / std::tan(double(v.fovY) * 0.5);
  if (x) *x = static_cast<float>(v.centreX + scale * Dot(d, r) / ez);
  if (y) *y = static_cast<float>(v.centreY - scale * Dot(d, u) / ez);
  return true;
}

bool BoxMayBeVisible(const Mat4& clip, Vec3 lo, Vec3 hi, int32_t screenWidth, int32_t screenHeight,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The draw area's edges in normalised device coordinates (y up).
  const float nx1 = 2.0f * float(x1) / float(screenWidth) - 1.0f;
  const float nx2 = 2.0f * float(x2) / float(screenWidth) - 1.0f;
  const float ny1 = 1.0f - 2.0f * float(y2) / float(screenHeight);
  const float ny2 = 1.0f - 2.0f * float(y1) / float(screenHeight);
  // A plane rejects the box when all eight corners lie beyond it.
  int outside[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const float px = (i & 1) ? hi.x : lo.x;
    const float py = (i & 2) ? hi.y : lo.y;
    const float pz = (i & 4) ? hi.z : lo.z;
    const auto& m = clip.m;
    const float cx = m[0] * px + m[4] * py + m[8] * pz + m[12];
    const float cy = m[1] * px + m[5] * py + m[9] * pz + m[13];
    const float cz = m[2] * px + m[6] * py + m[10] * pz + m[14];
    const float cw = m[3] * px + m[7] * py + m[11] * pz + m[15];
    outside[0] += cx < nx1 * cw;
    outside[1] += cx > nx2 * cw;
    outside[2] += cy < ny1 * cw;
    outside[3] += cy > ny2 * cw;
    outside[4] += cz < -cw;
    outside[5] += cz > cw;
  }
  for (int k : outside) {
    if (k == 8) return false;
  }
  return true;
}

}  // namespace gamelib
