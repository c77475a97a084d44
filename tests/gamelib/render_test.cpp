// The camera and projection maths against worked numbers, and pictures drawn by the real
// renderer on a private Xvfb checked by their pixels: where a model lands, its colour, depth,
// the draw area and the split view's two halves.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "library_on_xvfb.h"
#include "model_data.h"
#include "render_camera.h"
#include "xvfb.h"

namespace {

using gamelib::ViewState;
using testxvfb::Image;
using testxvfb::Near;

constexpr float kQuarterTurn = 1.5707964f;

// The program's projection: near 0.1, far 3000, 90 degrees vertically, on 1024 x 768.
ViewState ProgramView() {
  ViewState v = gamelib::DefaultView(1024, 768);
  gamelib::SetClip(v, 0.1f, 3000.0f);
  gamelib::SetFov(v, kQuarterTurn);
  return v;
}

struct Pixel {
  float x, y;
};

Pixel Project(const ViewState& v, Vec3 p) {
  Pixel out{-1, -1};
  EXPECT_TRUE(gamelib::ProjectToScreen(v, p, &out.x, &out.y));
  return out;
}

// ---- Maths, no window ------------------------------------------------------------------

TEST(CameraMaths, DefaultCameraLooksAtTheOriginFromMinusZ) {
  const ViewState v = gamelib::DefaultView(1024, 768);
  const Pixel o = Project(v, {0, 0, 0});
  EXPECT_FLOAT_EQ(o.x, 512);
  EXPECT_FLOAT_EQ(o.y, 384);
  // pi/3 vertically: at distance 10 one unit is 384 / (10 tan(pi/6)) = 66.51 pixels.
  const Pixel r = Project(v, {1, 1, 0});
  EXPECT_NEAR(r.x, 512 + 66.511, 0.01);
  EXPECT_NEAR(r.y, 384 - 66.511, 0.01);
}

TEST(CameraMaths, BirdsEyeCameraWorkedNumbers) {
  ViewState v = ProgramView();
  ASSERT_TRUE(gamelib::AimView(v, {0, 1000, 50}, {0, 0, 100}));
  // Up is +y made perpendicular to the view: (0, 0.0499376, 0.998752); right stays +x.
  EXPECT_NEAR(v.up.y, 0.0499376, 1e-6);
  EXPECT_NEAR(v.up.z, 0.998752, 1e-6);
  EXPECT_NEAR(v.right.x, 1.0, 1e-6);
  const Pixel target = Project(v, {0, 0, 100});
  EXPECT_NEAR(target.x, 512, 1e-3);
  EXPECT_NEAR(target.y, 384, 1e-3);
  // 100 to +x at the target: depth 1001.249, so 384 * 100 / 1001.249 = 38.352 to the right.
  const Pixel right = Project(v, {100, 0, 100});
  EXPECT_NEAR(right.x, 550.352, 0.01);
  EXPECT_NEAR(right.y, 384, 0.01);
  // 100 further along +z: up the picture by 384 * 99.875 / 1006.243 = 38.112.
  const Pixel ahead = Project(v, {0, 0, 200});
  EXPECT_NEAR(ahead.x, 512, 0.01);
  EXPECT_NEAR(ahead.y, 345.888, 0.01);
}

TEST(CameraMaths, OnBoardCameraWorkedNumbers) {
  // A locomotive at (300, 0, -50) heading +x: camera at (390, 20, -50) looking at (400, 18, -50).
  ViewState v = ProgramView();
  ASSERT_TRUE(gamelib::AimView(v, {390, 20, -50}, {400, 18, -50}));
  const Pixel target = Project(v, {400, 18, -50});
  EXPECT_NEAR(target.x, 512, 1e-3);
  EXPECT_NEAR(target.y, 384, 1e-3);
  // The view line meets the ground 100 ahead of the camera, at the picture's centre.
  const Pixel ground = Project(v, {490, 0, -50});
  EXPECT_NEAR(ground.x, 512, 0.01);
  EXPECT_NEAR(ground.y, 384, 0.01);
  // Facing +x in a left-handed world, -z is to the right: 50 at depth 101.980 -> 188.26 pixels.
  const Pixel side = Project(v, {490, 0, -100});
  EXPECT_NEAR(side.x, 512 + 188.264, 0.01);
  EXPECT_NEAR(side.y, 384, 0.01);
  // The track just ahead lies below the centre (the camera looks 11.3 degrees down).
  EXPECT_GT(Project(v, {420, 0, -50}).y, 384);
}

TEST(CameraMaths, PoseCameraFollowsTheViewDirectionFormula) {
  struct Case {
    float vertical, horizontal;
    Vec3 ahead;       // a point on the view line, 10 from the eye
    Vec3 rightPoint;  // a point that must appear right of the centre
  } cases[] = {
      {0, 0, {0, 0, 10}, {1, 0, 10}},                    // along +z, +x to the right
      {0, kQuarterTurn, {10, 0, 0}, {10, 0, -1}},        // turned towards +x: -z to the right
      {0, 2 * kQuarterTurn, {0, 0, -10}, {-1, 0, -10}},  // along -z: -x to the right
      {kQuarterTurn / 2, 0, {0, -7.0710678f, 7.0710678f}, {1, -7.0710678f, 7.0710678f}},
  };
  for (const Case& c : cases) {
    ViewState v = ProgramView();
    ASSERT_TRUE(gamelib::PoseView(v, {0, 0, 0}, c.vertical, c.horizontal, 0));
    const Pixel a = Project(v, c.ahead);
    EXPECT_NEAR(a.x, 512, 0.01) << c.vertical << " " << c.horizontal;
    EXPECT_NEAR(a.y, 384, 0.01) << c.vertical << " " << c.horizontal;
    const Pixel r = Project(v, c.rightPoint);
    EXPECT_GT(r.x, 540) << c.vertical << " " << c.horizontal;
    EXPECT_NEAR(r.y, 384, 0.01) << c.vertical << " " << c.horizontal;
  }
  // The fixed view at (0, 17, -15) looking along +z sees the origin below the centre.
  ViewState fixed = ProgramView();
  ASSERT_TRUE(gamelib::PoseView(fixed, {0, 17, -15}, 0, 0, 0));
  const Pixel origin = Project(fixed, {0, 0, 0});
  EXPECT_NEAR(origin.x, 512, 0.01);
  EXPECT_NEAR(origin.y, 384 + 384 * 17.0 / 15.0, 0.01);
  // A quarter twist rolls the camera's up towards its right: +x now appears at the top.
  ViewState rolled = ProgramView();
  ASSERT_TRUE(gamelib::PoseView(rolled, {0, 0, 0}, 0, 0, kQuarterTurn));
  const Pixel x = Project(rolled, {1, 0, 10});
  EXPECT_NEAR(x.x, 512, 0.01);
  EXPECT_LT(x.y, 384);
}

TEST(CameraMaths, ProjectionCentreShiftsThePictureAtTheSameScale) {
  ViewState v = ProgramView();
  ASSERT_TRUE(gamelib::AimView(v, {0, 1000, 50}, {0, 0, 100}));
  const Pixel full = Project(v, {100, 0, 200});
  v.centreX = 512;
  v.centreY = 192;
  const Pixel upper = Project(v, {100, 0, 200});
  EXPECT_NEAR(upper.x, full.x, 1e-3);
  EXPECT_NEAR(upper.y, full.y - 192, 1e-3);
}

TEST(CameraMaths, MatricesAgreeWithTheProjection) {
  ViewState v = ProgramView();
  ASSERT_TRUE(gamelib::AimView(v, {390, 20, -50}, {400, 18, -50}));
  v.centreY = 576;
  const gamelib::Mat4 clip =
      gamelib::Multiply(gamelib::ProjectionMatrix(v), gamelib::ViewMatrix(v));
  for (Vec3 p : {Vec3{490, 0, -50}, Vec3{450, 30, 20}, Vec3{800, -5, -300}}) {
    const auto& m = clip.m;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cz = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const Pixel want = Project(v, p);
    EXPECT_NEAR((cx / cw + 1) * 512, want.x, 0.05);
    EXPECT_NEAR((1 - cy / cw) * 384, want.y, 0.05);
    EXPECT_GT(cz / cw, -1);
    EXPECT_LT(cz / cw, 1);
  }
  // Remapped to a viewport on the lower half, every point keeps its pixel.
  const gamelib::Mat4 lower = gamelib::Multiply(gamelib::AreaProjectionMatrix(v, 0, 384, 1024, 768),
                                                gamelib::ViewMatrix(v));
  for (Vec3 p : {Vec3{490, 0, -50}, Vec3{450, 30, 20}}) {
    const auto& m = lower.m;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const Pixel want = Project(v, p);
    EXPECT_NEAR((cx / cw + 1) * 512, want.x, 0.05);
    EXPECT_NEAR(384 + (1 - cy / cw) * 192, want.y, 0.05);  // viewport rows 384..767
  }
  // The near plane maps to depth -1, the far plane to +1.
  ViewState straight = ProgramView();
  const gamelib::Mat4 p = gamelib::ProjectionMatrix(straight);
  for (auto [z, depth] : {std::pair{0.1f, -1.0f}, {3000.0f, 1.0f}}) {
    EXPECT_NEAR((p.m[10] * z + p.m[14]) / z, depth, 1e-4);
  }
}

TEST(CameraMaths, BadArgumentsLeaveTheCameraAlone) {
  ViewState v = ProgramView();
  const ViewState before = v;
  EXPECT_FALSE(gamelib::AimView(v, {1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(gamelib::AimView(v, {NAN, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(gamelib::PoseView(v, {0, 0, 0}, INFINITY, 0, 0));
  EXPECT_FALSE(gamelib::SetClip(v, 0, 10));
  EXPECT_FALSE(gamelib::SetClip(v, 10, 5));
  EXPECT_FALSE(gamelib::SetFov(v, 0));
  EXPECT_FALSE(gamelib::SetFov(v, 3.2f));
  EXPECT_EQ(v.eye.z, before.eye.z);
  EXPECT_EQ(v.forward.z, before.forward.z);
  EXPECT_EQ(v.nearDistance, before.nearDistance);
  EXPECT_EQ(v.fovY, before.fovY);
  // Straight down has no +y to keep: the picture's top then points along +z.
  ASSERT_TRUE(gamelib::AimView(v, {0, 100, 0}, {0, 0, 0}));
  EXPECT_NEAR(v.up.z, 1.0, 1e-6);
  EXPECT_NEAR(v.right.x, 1.0, 1e-6);
}

TEST(CameraMaths, PublicCallsChangeTheLibraryViewAndDrawTargetResetsIt) {
  ASSERT_EQ(SetClipDistances(0.1f, 3000), 0);
  ASSERT_EQ(SetPerspectiveView(kQuarterTurn), 0);
  ASSERT_EQ(AimCamera({0, 1000, 50}, {0, 0, 100}), 0);
  ASSERT_EQ(SetProjectionCentre(512, 192), 0);
  float x = 0, y = 0;
  ASSERT_TRUE(gamelib::ProjectToScreen(gamelib::CurrentView(), {100, 0, 100}, &x, &y));
  EXPECT_NEAR(x, 550.352, 0.01);
  EXPECT_NEAR(y, 192, 0.01);
  EXPECT_EQ(AimCamera({0, 0, 0}, {0, 0, 0}), -1);
  EXPECT_EQ(SetClipDistances(-1, 10), -1);
  EXPECT_EQ(SetDrawTarget(0), -1);
  ASSERT_EQ(SetDrawTarget(-2), 0);
  const ViewState& v = gamelib::CurrentView();
  EXPECT_EQ(v.centreX, 512);
  EXPECT_EQ(v.centreY, 384);
  EXPECT_EQ(v.nearDistance, 1.0f);
  EXPECT_EQ(v.farDistance, 1000.0f);
  EXPECT_NEAR(v.fovY, 1.0471976, 1e-6);
  EXPECT_EQ(v.eye.z, -10.0f);
  EXPECT_EQ(v.forward.z, 1.0f);
}

TEST(CameraMaths, BoxesOutsideTheViewOrTheDrawAreaAreCulled) {
  ViewState v = ProgramView();
  ASSERT_TRUE(gamelib::AimView(v, {0, 1000, 50}, {0, 0, 100}));
  const gamelib::Mat4 clip =
      gamelib::Multiply(gamelib::ProjectionMatrix(v), gamelib::ViewMatrix(v));
  auto visible = [&](Vec3 lo, Vec3 hi, int y1, int y2) {
    return gamelib::BoxMayBeVisible(clip, lo, hi, 1024, 768, 0, y1, 1024, y2);
  };
  EXPECT_TRUE(visible({-10, 0, 90}, {10, 5, 110}, 0, 768));
  // The view is about 1000 wide at the ground's depth: x = 1600 lies off to the right.
  EXPECT_FALSE(visible({1590, 0, 90}, {1610, 5, 110}, 0, 768));
  // Above the camera and behind it.
  EXPECT_FALSE(visible({-10, 1100, 90}, {10, 1200, 110}, 0, 768));
  // Beyond the far plane.
  EXPECT_FALSE(visible({-10, -4000, 90}, {10, -3500, 110}, 0, 768));
  // Ahead along +z shows in the upper half only.
  EXPECT_TRUE(visible({-10, 0, 290}, {10, 0, 310}, 0, 384));
  EXPECT_FALSE(visible({-10, 0, 290}, {10, 0, 310}, 384, 768));
  // A box straddling the camera is kept.
  EXPECT_TRUE(visible({-10, 900, 0}, {10, 1100, 100}, 0, 768));
}

TEST(DrawingWithoutLibrary, NothingIsDrawn) {
  auto data = std::make_shared<gamelib::ModelData>();
  gamelib::ModelInstance inst;
  inst.data = data;
  EXPECT_EQ(gamelib::DrawModelInstance(inst), -1);
  EXPECT_EQ(DrawModel(-1), -1);
  EXPECT_EQ(DrawModel(12345), -1);
  EXPECT_EQ(ClearFrame(), -1);
  EXPECT_EQ(PresentFrame(), -1);
}

// ---- Pictures ---------------------------------------------------------------------------

struct QuadSpec {
  Vec3 centre;
  float half = 10;       // half the side
  bool upright = false;  // false: lying in the xz plane facing +y; true: in the xy plane facing -z
  std::array<float, 3> emissive{0, 0, 0};
  std::array<float, 4> diffuse{0, 0, 0, 1};
  std::array<float, 3> ambient{0, 0, 0};
  bool reverseWinding = false;
};

// One square as a model of its own, bounds filled in as a loader would.
std::shared_ptr<gamelib::ModelData> MakeQuad(const QuadSpec& q) {
  auto d = std::make_shared<gamelib::ModelData>();
  gamelib::Material m;
  m.emissive = q.emissive;
  m.diffuse = q.diffuse;
  m.ambient = q.ambient;
  m.specular = {0, 0, 0};
  d->materials.push_back(m);
  gamelib::Mesh mesh;
  const float h = q.half;
  const Vec3 c = q.centre;
  Vec3 corners[4];
  if (q.upright) {
    corners[0] = {c.x - h, c.y - h, c.z};
    corners[1] = {c.x - h, c.y + h, c.z};
    corners[2] = {c.x + h, c.y + h, c.z};
    corners[3] = {c.x + h, c.y - h, c.z};
  } else {
    corners[0] = {c.x - h, c.y, c.z - h};
    corners[1] = {c.x - h, c.y, c.z + h};
    corners[2] = {c.x + h, c.y, c.z + h};
    corners[3] = {c.x + h, c.y, c.z - h};
  }
  for (const Vec3& p : corners) {
    gamelib::Vertex v;
    v.position = {p.x, p.y, p.z};
    v.normal = q.upright ? std::array<float, 3>{0, 0, -1} : std::array<float, 3>{0, 1, 0};
    mesh.vertices.push_back(v);
  }
  // Clockwise seen from the front (from +y, or from -z for an upright square).
  mesh.indices = {0, 1, 2, 0, 2, 3};
  if (q.reverseWinding) mesh.indices = {0, 2, 1, 0, 3, 2};
  mesh.ranges.push_back({0, 0, 6});
  d->meshes.push_back(mesh);
  d->boundsMin = {corners[0].x, q.upright ? c.y - h : c.y, q.upright ? c.z : c.z - h};
  d->boundsMax = {corners[2].x, q.upright ? c.y + h : c.y, q.upright ? c.z : c.z + h};
  return d;
}

// An instance as the model store makes one: its frames in their bind pose.
gamelib::ModelInstance Instance(std::shared_ptr<gamelib::ModelData> data) {
  gamelib::ModelInstance inst;
  inst.data = std::move(data);
  gamelib::UpdateFramePose(inst);
  return inst;
}

// Every picture twice: as this machine draws it by default (on a CPU rasteriser, straight into
// the window without samples) and multisampled into a framebuffer object, a GPU's way.
class RenderTest : public testxvfb::LibraryOnXvfb, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    gamelib::AllowSamplesInSoftware(GetParam());
    LibraryOnXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (GetParam()) {
      ASSERT_GT(gamelib::FrameSamples(), 0) << "this driver offers no multisampling";
    }
    SetClipDistances(0.1f, 3000);
    SetPerspectiveView(kQuarterTurn);
    ClearFrame();
  }

  // Presents, then grabs until the pixel at `probe` is no longer the clear colour.
  Image Show(Pixel probe) {
    return PresentAndGrab(
        [probe](const Image& i) { return !Near(i.At(int(probe.x), int(probe.y)), 0, 0, 130, 0); });
  }

  void TearDown() override {
    LibraryOnXvfb::TearDown();
    gamelib::AllowSamplesInSoftware(false);
  }

  static Pixel Where(Vec3 p) {
    Pixel px{-1, -1};
    EXPECT_TRUE(gamelib::ProjectToScreen(gamelib::CurrentView(), p, &px.x, &px.y));
    return px;
  }
};

constexpr std::array<float, 3> kRed{1, 0, 0};
constexpr std::array<float, 3> kGreen{0, 1, 0};
constexpr std::array<float, 3> kYellow{1, 1, 0};

TEST_P(RenderTest, ModelAtPlusXAppearsRightOfCentreLookingAlongPlusZ) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  const auto model =
      Instance(MakeQuad({.centre = {3, 0, 0}, .half = 1, .upright = true, .emissive = kRed}));
  ASSERT_EQ(gamelib::DrawModelInstance(model), 0);
  const Pixel at = Where({3, 0, 0});
  EXPECT_NEAR(at.x, 512 + 115.2, 0.01);  // 384 * 3 / 10
  const Image img = Show(at);
  EXPECT_TRUE(Near(img.At(int(at.x), int(at.y)), 255, 0, 0));
  EXPECT_TRUE(Near(img.At(512 - 115, 384), 0, 0, 130)) << "nothing on the left";
  EXPECT_TRUE(Near(img.At(512, 384), 0, 0, 130));
}

TEST_P(RenderTest, BirdsEyeSceneLandsWhereTheMathsSays) {
  ASSERT_EQ(AimCamera({0, 1000, 50}, {0, 0, 100}), 0);
  const auto red = Instance(MakeQuad({.centre = {100, 0, 100}, .emissive = kRed}));
  const auto green = Instance(MakeQuad({.centre = {0, 0, 300}, .emissive = kGreen}));
  ASSERT_EQ(gamelib::DrawModelInstance(red), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(green), 0);
  const Pixel r = Where({100, 0, 100});  // (550.35, 384)
  const Pixel g = Where({0, 0, 300});    // above the centre: +z is up the picture
  ASSERT_LT(g.y, 384 - 50);
  const Image img = Show(r);
  EXPECT_TRUE(Near(img.At(int(r.x), int(r.y)), 255, 0, 0));
  EXPECT_TRUE(Near(img.At(int(g.x), int(g.y)), 0, 255, 0));
  EXPECT_TRUE(Near(img.At(512, 384), 0, 0, 130));
  // The red square is 20 wide: about 7.7 pixels; 3 pixels off its edge is still clear.
  EXPECT_TRUE(Near(img.At(int(r.x) + 8, int(r.y)), 0, 0, 130));
}

TEST_P(RenderTest, DefaultLightAndMaterialColours) {
  ASSERT_EQ(AimCamera({0, 100, -60}, {0, 0, 0}), 0);
  const std::array<float, 4> diffuse{0.8f, 0.4f, 0.2f, 1.0f};
  const std::array<float, 3> ambient{0.25f, 0.25f, 0.25f};
  // Lit from above: lambert = 1 / |(0.3, -1, 0.5)| = 0.8638, the light's ambient 0.5.
  const auto top =
      Instance(MakeQuad({.centre = {-20, 0, 0}, .diffuse = diffuse, .ambient = ambient}));
  // The same square wound the other way: not culled, and seen from its back, so its normal is
  // turned over (two-sided lighting) and only the ambient part lights it.
  const auto reversed = Instance(MakeQuad(
      {.centre = {20, 0, 0}, .diffuse = diffuse, .ambient = ambient, .reverseWinding = true}));
  ASSERT_EQ(gamelib::DrawModelInstance(top), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(reversed), 0);
  const Pixel a = Where({-20, 0, 0});
  const Pixel b = Where({20, 0, 0});
  const Image img = Show(a);
  auto expect = [](float d, float amb) {
    return int(std::lround(std::min(1.0f, d * 0.86377f + amb * 0.5f) * 255));
  };
  const auto lit = img.At(int(a.x), int(a.y));
  EXPECT_TRUE(Near(lit, expect(0.8f, 0.25f), expect(0.4f, 0.25f), expect(0.2f, 0.25f), 3))
      << lit[0] << "," << lit[1] << "," << lit[2];
  const auto back = img.At(int(b.x), int(b.y));
  EXPECT_TRUE(Near(back, expect(0, 0.25f), expect(0, 0.25f), expect(0, 0.25f), 3))
      << back[0] << "," << back[1] << "," << back[2];
}

// Vertex colours tint the material where the material asks for them; a mesh whose indices name
// vertices it does not have is not drawn at all.
TEST_P(RenderTest, VertexColoursAndBrokenIndices) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  auto coloured = MakeQuad({.centre = {-3, 0, 0},
                            .half = 1,
                            .upright = true,
                            .diffuse = {1, 1, 1, 1},
                            .ambient = {1, 1, 1}});
  coloured->materials[0].vertexColours = true;
  for (auto& v : coloured->meshes[0].vertices) v.colour = {0, 255, 0, 255};
  auto broken = MakeQuad({.centre = {3, 0, 0}, .half = 1, .upright = true, .emissive = kRed});
  broken->meshes[0].indices[4] = 99;
  ASSERT_EQ(gamelib::DrawModelInstance(Instance(coloured)), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(Instance(broken)), 0);
  const Pixel c = Where({-3, 0, 0}), b = Where({3, 0, 0});
  const Image img = Show(c);
  const auto got = img.At(int(c.x), int(c.y));
  EXPECT_LT(got[0], 10);
  EXPECT_GT(got[1], 200);
  EXPECT_LT(got[2], 10);
  EXPECT_TRUE(Near(img.At(int(b.x), int(b.y)), 0, 0, 130));
}

TEST_P(RenderTest, NearerModelHidesFartherWhateverTheOrder) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  const auto nearRed =
      Instance(MakeQuad({.centre = {0, 0, 0}, .half = 2, .upright = true, .emissive = kRed}));
  const auto farGreen =
      Instance(MakeQuad({.centre = {0, 0, 5}, .half = 4, .upright = true, .emissive = kGreen}));
  ASSERT_EQ(gamelib::DrawModelInstance(nearRed), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(farGreen), 0);
  const Image img = Show({512, 384});
  EXPECT_TRUE(Near(img.At(512, 384), 255, 0, 0));
  EXPECT_TRUE(Near(img.At(512 + 90, 384), 0, 255, 0)) << "the far square around it";
}

// A square covering the whole screen, drawn with a restricted draw area, changes exactly the
// pixels of that rectangle: the right and bottom edges are excluded.
TEST_P(RenderTest, RestrictDrawingConfinesTheModelToTheRectangle) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  const auto wall =
      Instance(MakeQuad({.centre = {0, 0, 0}, .half = 100, .upright = true, .emissive = kYellow}));
  ASSERT_EQ(RestrictDrawing(100, 200, 300, 250), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(wall), 0);
  LiftDrawRestriction();
  const Image img = Show({150, 220});
  for (auto [x, y, inside] : {std::tuple{100, 200, true},
                              {299, 249, true},
                              {150, 220, true},
                              {300, 220, false},
                              {150, 250, false},
                              {99, 220, false},
                              {150, 199, false},
                              {512, 384, false}}) {
    if (inside) {
      EXPECT_TRUE(Near(img.At(x, y), 255, 255, 0)) << x << "," << y;
    } else {
      EXPECT_TRUE(Near(img.At(x, y), 0, 0, 130)) << x << "," << y << ": " << img.At(x, y)[0] << ","
                                                 << img.At(x, y)[1] << "," << img.At(x, y)[2];
    }
  }
}

// The split view: each half shows the middle band of its camera's full-screen picture.
TEST_P(RenderTest, SplitHalvesShowTheirBandOfTheFullPicture) {
  const auto red = Instance(MakeQuad({.centre = {100, 0, 100}, .emissive = kRed}));
  const auto green = Instance(MakeQuad({.centre = {-100, 0, 300}, .emissive = kGreen}));
  // A square that the upper camera sees low in its full picture, outside the middle band.
  const auto hidden = Instance(MakeQuad({.centre = {0, 0, -500}, .half = 20, .emissive = kYellow}));

  ASSERT_EQ(RestrictDrawing(0, 0, 1024, 384), 0);
  ASSERT_EQ(SetProjectionCentre(512, 192), 0);
  ASSERT_EQ(AimCamera({0, 1000, 50}, {0, 0, 100}), 0);
  const Pixel redUpper = Where({100, 0, 100});
  const Pixel hiddenUpper = Where({0, 0, -500});
  gamelib::DrawModelInstance(red);
  gamelib::DrawModelInstance(hidden);

  ASSERT_EQ(RestrictDrawing(0, 384, 1024, 768), 0);
  ASSERT_EQ(SetProjectionCentre(512, 576), 0);
  ASSERT_EQ(AimCamera({-100, 800, 250}, {-100, 0, 300}), 0);
  const Pixel greenLower = Where({-100, 0, 300});
  gamelib::DrawModelInstance(green);
  gamelib::DrawModelInstance(red);  // far off to the right in this view, and clipped
  LiftDrawRestriction();
  SetProjectionCentre(512, 384);

  EXPECT_NEAR(redUpper.x, 550.352, 0.01);
  EXPECT_NEAR(redUpper.y, 192, 0.01);
  EXPECT_NEAR(greenLower.x, 512, 0.01);
  EXPECT_NEAR(greenLower.y, 576, 0.01);
  ASSERT_GT(hiddenUpper.y, 384) << "the fixture must put this square below the upper band";

  const Image img = Show(redUpper);
  EXPECT_TRUE(Near(img.At(int(redUpper.x), int(redUpper.y)), 255, 0, 0));
  EXPECT_TRUE(Near(img.At(int(greenLower.x), int(greenLower.y)), 0, 255, 0));
  // The upper camera's yellow square falls in the lower half of its full picture: not drawn.
  EXPECT_TRUE(Near(img.At(int(hiddenUpper.x), int(hiddenUpper.y)), 0, 0, 130));
  EXPECT_TRUE(Near(img.At(512, 192), 0, 0, 130));
  EXPECT_TRUE(Near(img.At(512, 384 + 100), 0, 0, 130));
}

TEST_P(RenderTest, ModelsOutsideTheViewAreCulledAndBuffersAreMadeOnce) {
  ASSERT_EQ(AimCamera({0, 1000, 50}, {0, 0, 100}), 0);
  auto data = MakeQuad({.centre = {0, 0, 100}, .emissive = kRed});
  const auto seen = Instance(data);
  const auto offScreen = Instance(MakeQuad({.centre = {5000, 0, 100}, .emissive = kRed}));
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  ASSERT_EQ(gamelib::DrawModelInstance(seen), 0);
  ASSERT_NE(data->gpu, nullptr);
  const void* gpu = data->gpu.get();
  ASSERT_EQ(gamelib::DrawModelInstance(seen), 0);
  EXPECT_EQ(data->gpu.get(), gpu) << "the GPU copy is made once";
  ASSERT_EQ(gamelib::DrawModelInstance(offScreen), 0);
  const gamelib::DrawCounts after = gamelib::ReadDrawCounts();
  EXPECT_EQ(after.drawn - before.drawn, 2u);
  EXPECT_EQ(after.culled - before.culled, 1u);
  EXPECT_EQ(after.drawCalls - before.drawCalls, 2u) << "one call for the square's one material";
  EXPECT_EQ(offScreen.data->gpu, nullptr) << "a culled model costs no GPU copy";
}

// A mesh attached to a frame is drawn where the frame puts it (bind pose without animation).
TEST_P(RenderTest, MeshFollowsItsFrame) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  auto data = MakeQuad({.centre = {0, 0, 0}, .half = 1, .upright = true, .emissive = kGreen});
  gamelib::Frame root;
  root.local.m[12] = -3;  // moved 3 to the left
  data->frames.push_back(root);
  data->meshes[0].frame = 0;
  data->boundsMin = {-4, -1, 0};
  data->boundsMax = {-2, 1, 0};
  const auto inst = Instance(data);
  ASSERT_EQ(gamelib::DrawModelInstance(inst), 0);
  const Image img = Show({512 - 115.2f, 384});
  EXPECT_TRUE(Near(img.At(512 - 115, 384), 0, 255, 0));
  EXPECT_TRUE(Near(img.At(512, 384), 0, 0, 130));
}

// GPU copies die with the context: a model drawn in one run is drawn again after a restart.
TEST_P(RenderTest, ModelSurvivesARestart) {
  auto data = MakeQuad({.centre = {0, 0, 0}, .half = 1, .upright = true, .emissive = kRed});
  const auto inst = Instance(data);
  ASSERT_EQ(gamelib::DrawModelInstance(inst), 0);
  ASSERT_EQ(EndLibrary(), 0);
  EXPECT_EQ(gamelib::DrawModelInstance(inst), -1);
  testxvfb::ConfigureLikeTheProgram();
  ASSERT_EQ(StartLibrary(), 0);
  window_ = testxvfb::FindWindowByName(testxvfb::kCaption, 5000);
  ASSERT_NE(window_, 0u);
  SetClearColour(0, 0, 130);
  SetDrawTarget(-2);
  ClearFrame();
  ASSERT_EQ(gamelib::DrawModelInstance(inst), 0);
  const Image img = Show({512, 384});
  EXPECT_TRUE(Near(img.At(512, 384), 255, 0, 0));
}

// A 1 x 8 texture, red above blue, on an upright square: the image's top row is at the top of
// the square (texture coordinates have their origin at the top-left). A texture that cannot be
// read leaves the square untextured, in its material colour.
TEST_P(RenderTest, TexturesAreDecodedAndMissingOnesLeaveTheMaterialColour) {
  const std::string file = "render_test_texture_" + std::to_string(getpid()) + ".bmp";
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 8, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  const uint8_t top[4] = {255, 0, 0, 255}, bottom[4] = {0, 0, 255, 255};
  for (int row = 0; row < 8; ++row) {
    const uint8_t* c = row < 4 ? top : bottom;
    std::copy(c, c + 4, static_cast<uint8_t*>(s->pixels) + row * s->pitch);
  }
  ASSERT_EQ(SDL_SaveBMP(s, file.c_str()), 0);
  SDL_FreeSurface(s);

  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  auto textured = MakeQuad({.centre = {-3, 0, 0},
                            .half = 2,
                            .upright = true,
                            .diffuse = {1, 1, 1, 1},
                            .ambient = {1, 1, 1}});
  auto missing = MakeQuad({.centre = {3, 0, 0},
                           .half = 2,
                           .upright = true,
                           .diffuse = {0, 1, 0, 1},
                           .ambient = {0, 1, 0}});
  textured->materials[0].texture = file;
  missing->materials[0].texture = "no/such/texture.png";
  // Corners 0..3 are bottom-left, top-left, top-right, bottom-right.
  const std::array<std::array<float, 2>, 4> uv{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
  for (auto* d : {textured.get(), missing.get()}) {
    for (size_t i = 0; i < 4; ++i) d->meshes[0].vertices[i].uv = uv[i];
  }
  ASSERT_EQ(gamelib::DrawModelInstance(Instance(textured)), 0);
  ASSERT_EQ(gamelib::DrawModelInstance(Instance(missing)), 0);
  unlink(file.c_str());
  const Pixel upper = Where({-3, 1.5f, 0}), lower = Where({-3, -1.5f, 0});
  const Pixel other = Where({3, 0, 0});
  const Image img = Show(upper);
  const auto u = img.At(int(upper.x), int(upper.y)), l = img.At(int(lower.x), int(lower.y));
  EXPECT_GT(u[0], 200);
  EXPECT_LT(u[2], 40);
  EXPECT_GT(l[2], 200);
  EXPECT_LT(l[0], 40);
  const auto o = img.At(int(other.x), int(other.y));
  EXPECT_LT(o[0], 10);
  EXPECT_GT(o[1], 200);
  EXPECT_LT(o[2], 10);
}

// Started as the program starts it, a CPU rasteriser is given no samples (the multisampled
// render tests ask for them, and their set-up checks they got some).
using DefaultStart = testxvfb::LibraryOnXvfb;

TEST_F(DefaultStart, CpuRasteriserDrawsWithoutSamples) {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(renderer, nullptr);
  if (!gamelib::IsSoftwareRasteriser(renderer)) GTEST_SKIP() << "drawn on a GPU: " << renderer;
  EXPECT_EQ(gamelib::FrameSamples(), 0) << renderer;
}

TEST(SoftwareRasteriser, KnownByTheRendererName) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gamelib::IsSoftwareRasteriser(c.name), c.software) << c.name;
  EXPECT_FALSE(gamelib::IsSoftwareRasteriser(nullptr));
}

// Forty squares in a grid, one mesh with a material each: more materials than one draw call
// carries, so two calls, and every square in its own material's colour.
TEST_P(RenderTest, ManyMaterialsShareFewCallsAndKeepTheirColours) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  constexpr int kSquares = 40, kColumns = 8;
  auto data = std::make_shared<gamelib::ModelData>();
  gamelib::Mesh mesh;
  auto colourOf = [](int i) {
    return std::array<float, 3>{float(i * 6) / 255, float(255 - i * 6) / 255, float(i % 2)};
  };
  auto centreOf = [](int i) {
    return Vec3{float(i % kColumns) - 3.5f, float(i / kColumns) - 2, 0};
  };
  for (int i = 0; i < kSquares; ++i) {
    gamelib::Material m;
    m.diffuse = {0, 0, 0, 1};
    m.ambient = {0, 0, 0};
    m.specular = {0, 0, 0};
    m.emissive = colourOf(i);
    data->materials.push_back(m);
    const Vec3 c = centreOf(i);
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (Vec3 p : {Vec3{c.x - 0.4f, c.y - 0.4f, 0}, Vec3{c.x - 0.4f, c.y + 0.4f, 0},
                   Vec3{c.x + 0.4f, c.y + 0.4f, 0}, Vec3{c.x + 0.4f, c.y - 0.4f, 0}}) {
      gamelib::Vertex v;
      v.position = {p.x, p.y, p.z};
      v.normal = {0, 0, -1};
      mesh.vertices.push_back(v);
    }
    const auto at = static_cast<uint32_t>(mesh.indices.size());
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(first + k);
    mesh.ranges.push_back({i, at, 6});
  }
  data->meshes.push_back(mesh);
  data->boundsMin = {-4, -2.5f, 0};
  data->boundsMax = {4, 2.5f, 0};
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  ASSERT_EQ(gamelib::DrawModelInstance(Instance(data)), 0);
  EXPECT_EQ(gamelib::ReadDrawCounts().drawCalls - before.drawCalls, 2u);
  const Image img = Show(Where(centreOf(0)));
  for (int i = 0; i < kSquares; ++i) {
    const Pixel px = Where(centreOf(i));
    const auto want = colourOf(i);
    const auto got = img.At(int(px.x), int(px.y));
    EXPECT_TRUE(Near(got, int(std::lround(want[0] * 255)), int(std::lround(want[1] * 255)),
                     int(std::lround(want[2] * 255)), 3))
        << "square " << i << ": " << got[0] << "," << got[1] << "," << got[2];
  }
}

// A material with alpha below 1 blends over what lies behind it, drawn after it; one with alpha
// 0 leaves it as it was; an opaque one covers it.
TEST_P(RenderTest, TranslucentMaterialsBlendOverWhatIsBehind) {
  ASSERT_EQ(PoseCamera({0, 0, -10}, 0, 0, 0), 0);
  const auto red =
      Instance(MakeQuad({.centre = {0, 0, 5}, .half = 8, .upright = true, .emissive = kRed}));
  const std::array<float, 3> blue{0, 0, 1};
  auto half = MakeQuad({.centre = {-3, 0, 0}, .half = 1, .upright = true, .emissive = blue});
  half->materials[0].diffuse = {0, 0, 0, 0.5f};
  auto none = MakeQuad({.centre = {0, 0, 0}, .half = 1, .upright = true, .emissive = blue});
  none->materials[0].diffuse = {0, 0, 0, 0};
  auto whole = MakeQuad({.centre = {3, 0, 0}, .half = 1, .upright = true, .emissive = blue});
  ASSERT_EQ(gamelib::DrawModelInstance(red), 0);
  for (const auto& d : {half, none, whole}) ASSERT_EQ(gamelib::DrawModelInstance(Instance(d)), 0);
  const Pixel a = Where({-3, 0, 0}), b = Where({0, 0, 0}), c = Where({3, 0, 0});
  const Image img = Show(a);
  EXPECT_TRUE(Near(img.At(int(a.x), int(a.y)), 128, 0, 128, 3));
  EXPECT_TRUE(Near(img.At(int(b.x), int(b.y)), 255, 0, 0));
  EXPECT_TRUE(Near(img.At(int(c.x), int(c.y)), 0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(Targets, RenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Multisampled" : "AsThisMachineDraws";
                         });

}  // namespace
