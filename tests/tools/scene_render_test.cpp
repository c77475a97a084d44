// The scene as the program draws it, rendered by the library under Xvfb: from the bird's-eye
// view at its start and from the view beside the level crossing, the track shows its bed's
// grey where the layout puts track and the ground its green elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "gamelib.h"
#include "library_on_xvfb.h"

namespace {

const ::testing::Environment* const kRunDir =
    ::testing::AddGlobalTestEnvironment(new datatest::InRunDir);

struct Pixel {
  int x, y;
};

// Where a world point lands in the 1024 x 768 picture for a camera at `eye` looking at
// `target` with the program's vertical field of view of a quarter turn (left-handed, y up).
Pixel Project(Vec3 eye, Vec3 target, Vec3 p) {
  auto sub = [](Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [&](Vec3 a) {
    float l = std::sqrt(dot(a, a));
    return Vec3{a.x / l, a.y / l, a.z / l};
  };
  Vec3 f = unit(sub(target, eye));
  Vec3 r = unit(cross({0, 1, 0}, f));
  Vec3 u = cross(f, r);
  Vec3 d = sub(p, eye);
  float z = dot(d, f);
  return {static_cast<int>(std::lround(512 + 384 * dot(d, r) / z)),
          static_cast<int>(std::lround(384 - 384 * dot(d, u) / z))};
}

bool Green(const std::array<int, 3>& c) { return c[1] > c[0] + 25 && c[1] > c[2] + 25; }
// The bed's grey: channels close together and lit well above black.
bool Grey(const std::array<int, 3>& c) {
  return std::abs(c[0] - c[1]) < 25 && std::abs(c[1] - c[2]) < 25 && c[1] > 60;
}

// The 5 x 5 pixels around px are track, not ground: none green, and a good part of them the
// bed's grey (rails, sleepers and joints between pieces take the rest, the centre pixel too).
bool BedAround(const testxvfb::Image& img, Pixel px) {
  int grey = 0, green = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const auto c = img.At(px.x + dx, px.y + dy);
      grey += Grey(c) ? 1 : 0;
      green += Green(c) ? 1 : 0;
    }
  }
  return green == 0 && grey >= 8;
}

class SceneRender : public testxvfb::LibraryOnXvfb {
 protected:
  void SetUp() override {
    LibraryOnXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The program's view settings and scene.
    SetClipDistances(0.1f, 3000.0f);
    SetPerspectiveView(3.1415927f / 2);
    models_.push_back(datatest::Load("model/ground.mqo"));
    int32_t kinds[8];
    for (int32_t k = 0; k < 8; ++k)
      kinds[k] = datatest::Load("model/senro" + std::to_string(k) + ".mqo");
    for (const datatest::Slot& s : datatest::LayoutSlots()) {
      int32_t h = DuplicateModel(kinds[s.kind]);
      SetModelPosition(h, {s.x, 0, s.z});
      models_.push_back(h);
    }
    int32_t crossing = datatest::Load("model/humikiri.x");
    SetModelPosition(crossing, {400, 0, 400});
    models_.push_back(crossing);
    for (float x : {1600.0f, -1200.0f}) {
      int32_t t = datatest::Load("model/tunnel.mqo");
      SetModelPosition(t, {x, 0, -35});
      models_.push_back(t);
    }
  }

  testxvfb::Image Draw(Vec3 eye, Vec3 target) {
    AimCamera(eye, target);
    ClearFrame();
    for (int32_t m : models_) DrawModel(m);
    return PresentAndGrab(
        [](const testxvfb::Image& i) { return !testxvfb::Near(i.At(2, 2), 0, 0, 130); });
  }

  std::vector<int32_t> models_;
};

TEST_F(SceneRender, BirdsEyeViewShowsTrackOnGround) {
  const Vec3 eye{0, 1000, 50}, target{0, 0, 100};
  testxvfb::Image img = Draw(eye, target);
  ASSERT_FALSE(img.Empty());
  // Points on the centre lines of both loops' straights and curves.
  const Vec3 track[] = {{200, -2.5f, 0},    {-400, -2.5f, -45}, {800, -2.5f, -445},
                        {-500, -2.5f, 400}, {550, -2.5f, 400},  {841.42f, -2.5f, 341.42f}};
  for (Vec3 p : track) {
    Pixel px = Project(eye, target, p);
    auto c = img.At(px.x, px.y);
    EXPECT_TRUE(BedAround(img, px))
        << "track at (" << p.x << ", " << p.z << ") -> pixel (" << px.x << ", " << px.y << ") is "
        << c[0] << "," << c[1] << "," << c[2];
  }
  // Ground inside and between the loops and at the picture's corners: no sky anywhere.
  const Vec3 ground[] = {{200, -4, 200}, {0, -4, -245}, {-300, -4, 400}, {900, -4, 600}};
  for (Vec3 p : ground) {
    Pixel px = Project(eye, target, p);
    auto c = img.At(px.x, px.y);
    EXPECT_TRUE(Green(c)) << "ground at (" << p.x << ", " << p.z << ") -> pixel (" << px.x << ", "
                          << px.y << ") is " << c[0] << "," << c[1] << "," << c[2];
  }
  for (Pixel px : {Pixel{3, 3}, Pixel{1020, 3}, Pixel{3, 764}, Pixel{1020, 764}})
    EXPECT_TRUE(Green(img.At(px.x, px.y))) << px.x << ", " << px.y;
}

TEST_F(SceneRender, CrossingViewShowsTheTrackAcrossTheGround) {
  // The view beside the crossing at turn angle 0: from (400, 10, 370) along +z.
  const Vec3 eye{400, 10, 370}, target{400, 10, 400};
  testxvfb::Image img = Draw(eye, target);
  ASSERT_FALSE(img.Empty());
  // The bed's top either side of the road, and the ground behind the track.
  for (Vec3 p : {Vec3{432, -2.5f, 400}, Vec3{368, -2.5f, 400}}) {
    Pixel px = Project(eye, target, p);
    auto c = img.At(px.x, px.y);
    EXPECT_TRUE(Grey(c)) << "bed at x " << p.x << " -> pixel (" << px.x << ", " << px.y << ") is "
                         << c[0] << "," << c[1] << "," << c[2];
  }
  for (Vec3 p : {Vec3{440, -4, 460}, Vec3{350, -4, 480}}) {
    Pixel px = Project(eye, target, p);
    auto c = img.At(px.x, px.y);
    EXPECT_TRUE(Green(c)) << "ground at (" << p.x << ", " << p.z << ") -> pixel (" << px.x << ", "
                          << px.y << ") is " << c[0] << "," << c[1] << "," << c[2];
  }
  // Above the horizon: the clear colour, the sky.
  EXPECT_TRUE(testxvfb::Near(img.At(512, 100), 0, 0, 130, 3));
}

}  // namespace
