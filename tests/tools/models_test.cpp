// The generated models, loaded through the library as the program loads them: every file
// loads; each track kind has polygons under its whole stretch and none beside it; the layout's
// joints find the pieces they should; the scene keeps to its triangle budget; the cars fit
// their spacing; the tunnel clears the trains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "gamelib.h"
#include "model_data.h"

namespace {

using datatest::Load;

const ::testing::Environment* const kRunDir =
    ::testing::AddGlobalTestEnvironment(new datatest::InRunDir);

// The Metasequoia models; the crossing (.x) has tests of its own.
const char* const kMqoModels[] = {"model/senro0.mqo", "model/senro1.mqo", "model/senro2.mqo",
                                  "model/senro3.mqo", "model/senro4.mqo", "model/senro5.mqo",
                                  "model/senro6.mqo", "model/senro7.mqo", "model/ground.mqo",
                                  "model/tunnel.mqo", "model/ef65.mqo",   "model/kasha1.mqo",
                                  "model/kasha2.mqo", "model/kasha3.mqo", "model/ed75.mqo",
                                  "model/kasha4.mqo", "model/kasha5.mqo", "model/dd51.mqo"};

size_t Triangles(int32_t handle) {
  const gamelib::ModelInstance* m = gamelib::FindModel(handle);
  if (m == nullptr) return 0;
  size_t n = 0;
  for (const gamelib::Mesh& mesh : m->data->meshes) n += mesh.indices.size() / 3;
  return n;
}

bool HitsDown(int32_t model, float x, float z) {
  return TestSegment(model, -1, {x, 10, z}, {x, -10, z}).HitFlag != 0;
}

TEST(GeneratedModels, EveryModelLoadsWithTriangles) {
  for (const char* path : kMqoModels) {
    int32_t h = Load(path);
    EXPECT_GE(h, 0) << path;
    EXPECT_GT(Triangles(h), 0u) << path;
  }
}

// A point on a kind's stretch at parameter t (0..1) and the horizontal unit vector across it,
// relative to the piece's position.
struct Stretch {
  int32_t kind;
  Vec3 at;  // where the test places the piece: one of the layout's own slots of that kind
  std::function<std::pair<Vec3, Vec3>(float)> point;
};

std::pair<Vec3, Vec3> Straight(float t, float half, bool alongZ) {
  float s = -half + 2 * half * t;
  if (alongZ) return {{0, 0, s}, {1, 0, 0}};
  return {{s, 0, 0}, {0, 0, 1}};
}

std::pair<Vec3, Vec3> Arc(float t, float fromDegrees) {
  double a = (fromDegrees + 90.0 * t) * std::numbers::pi / 180.0;
  Vec3 dir{static_cast<float>(std::cos(a)), 0, static_cast<float>(std::sin(a))};
  return {{200 * dir.x, 0, 200 * dir.z}, dir};
}

std::vector<Stretch> Stretches() {
  return {
      {0, {200, 0, 0}, [](float t) { return Straight(t, 100, false); }},
      {1, {-500, 0, 300}, [](float t) { return Straight(t, 100, true); }},
      {2, {700, 0, 200}, [](float t) { return Arc(t, 270); }},
      {3, {700, 0, 200}, [](float t) { return Arc(t, 0); }},
      {4, {-300, 0, 600}, [](float t) { return Arc(t, 90); }},
      {5, {-300, 0, 200}, [](float t) { return Arc(t, 180); }},
      {6, {400, 0, 400}, [](float t) { return Straight(t, 300, false); }},
      {7, {0, 0, 0}, [](float t) { return Straight(t, 100, false); }},
  };
}

TEST(GeneratedModels, EachTrackKindCoversItsStretchAndNothingBeside) {
  for (const Stretch& s : Stretches()) {
    int32_t h = Load("model/senro" + std::to_string(s.kind) + ".mqo");
    ASSERT_GE(h, 0) << s.kind;
    SetModelPosition(h, s.at);
    BuildCollisionGrid(h, -1, 64, 4, 64);
    const int32_t steps = 600;  // one test a unit or closer, the two ends included
    int32_t missed = 0, hitBeside = 0;
    for (int32_t i = 0; i <= steps; ++i) {
      auto [p, across] = s.point(static_cast<float>(i) / static_cast<float>(steps));
      float x = s.at.x + p.x, z = s.at.z + p.z;
      if (!HitsDown(h, x, z)) ++missed;
      for (float side : {-30.0f, 30.0f})
        if (HitsDown(h, x + side * across.x, z + side * across.z)) ++hitBeside;
    }
    EXPECT_EQ(missed, 0) << "kind " << s.kind << ": points of the stretch with no polygon";
    EXPECT_EQ(hitBeside, 0) << "kind " << s.kind << ": polygons 30 units beside the line";
  }
}

class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int32_t k = 0; k < 8; ++k) kinds_[k] = Load("model/senro" + std::to_string(k) + ".mqo");
    for (const datatest::Slot& s : datatest::LayoutSlots()) {
      int32_t h = DuplicateModel(kinds_[s.kind]);
      SetModelPosition(h, {s.x, 0, s.z});
      BuildCollisionGrid(h, -1, 64, 4, 64);
      pieces_[s.slot] = h;
    }
  }
  // Slots whose piece a vertical test at (x, z) meets, in slot order.
  static std::vector<int32_t> Under(float x, float z) {
    std::vector<int32_t> hits;
    for (auto [slot, h] : pieces_)
      if (HitsDown(h, x, z)) hits.push_back(slot);
    return hits;
  }
  static inline int32_t kinds_[8];
  static inline std::map<int32_t, int32_t> pieces_;
};

TEST_F(Layout, JointsMeetBothPiecesAndTheLowerSlotComesFirst) {
  struct Joint {
    float x, z;
    int32_t first, second;
  };
  const Joint joints[] = {{900, 200, 4, 5},     {700, 0, 4, 13},       {100, 0, 0, 1},
                          {700, 400, 5, 12},    {100, 400, 11, 12},    {1700, -45, 28, 51},
                          {-1300, -45, 14, 52}, {-100, 0, 0, 2},       {-300, 0, 2, 6},
                          {-500, 200, 6, 7},    {-500, 400, 7, 8},     {-500, 600, 8, 9},
                          {-300, 800, 9, 10},   {-100, 600, 10, 11},   {1900, -245, 50, 51},
                          {1700, -445, 43, 50}, {-1500, -245, 52, 53}, {-1300, -445, 29, 53}};
  for (const Joint& j : joints) {
    std::vector<int32_t> hits = Under(j.x, j.z);
    ASSERT_EQ(hits.size(), 2u) << "at (" << j.x << ", " << j.z << ")";
    EXPECT_EQ(hits[0], j.first) << "at (" << j.x << ", " << j.z << ")";
    EXPECT_EQ(hits[1], j.second) << "at (" << j.x << ", " << j.z << ")";
  }
}

TEST_F(Layout, AwayFromTheJointsEveryPointOfBothLoopsIsOnItsOwnPieceAlone) {
  // Each slot's stretch, sampled every two units, ends excluded by a unit.
  for (const datatest::Slot& s : datatest::LayoutSlots()) {
    for (const Stretch& st : Stretches()) {
      if (st.kind != s.kind) continue;
      float length = s.kind == 6 ? 600.0f : (s.kind >= 2 && s.kind <= 5 ? 314.16f : 200.0f);
      int32_t steps = static_cast<int32_t>(length / 2);
      for (int32_t i = 1; i < steps; ++i) {
        auto [p, across] = st.point(static_cast<float>(i) / static_cast<float>(steps));
        std::vector<int32_t> hits = Under(s.x + p.x, s.z + p.z);
        ASSERT_EQ(hits, std::vector<int32_t>{s.slot})
            << "slot " << s.slot << " at (" << s.x + p.x << ", " << s.z + p.z << ")";
      }
    }
  }
  // Between the loops and inside them there is no track.
  EXPECT_TRUE(Under(200, -22).empty());
  EXPECT_TRUE(Under(200, 200).empty());
  EXPECT_TRUE(Under(200, -245).empty());
}

TEST(GeneratedModels, TheSceneDrawnOnceStaysUnderTwentyThousandTriangles) {
  std::map<std::string, size_t> t;
  for (const char* path : kMqoModels) t[path] = Triangles(Load(path));
  size_t track = 34 * t["model/senro0.mqo"] + 2 * t["model/senro1.mqo"] +
                 2 * t["model/senro2.mqo"] + 3 * t["model/senro3.mqo"] + 2 * t["model/senro4.mqo"] +
                 3 * t["model/senro5.mqo"] + t["model/senro6.mqo"] + t["model/senro7.mqo"];
  size_t cars = t["model/ef65.mqo"] + t["model/ed75.mqo"] + 2 * t["model/dd51.mqo"] +
                2 * t["model/kasha1.mqo"] + 3 * t["model/kasha2.mqo"] + 7 * t["model/kasha3.mqo"] +
                6 * t["model/kasha4.mqo"] + 4 * t["model/kasha5.mqo"];
  size_t crossing = Triangles(Load("model/humikiri.x"));
  EXPECT_GT(crossing, 0u);
  size_t scene = track + cars + crossing + 2 * t["model/tunnel.mqo"] + t["model/ground.mqo"];
  EXPECT_LT(scene, 20000u) << "track " << track << ", cars " << cars << ", crossing " << crossing;
}

TEST(GeneratedModels, CarsStandOnTheRailsCentredAndFitTheirSpacing) {
  struct Car {
    const char* path;
    float maxLength;  // the shortest gap it stands in: 38 between short cars, 60 and 80 ...
  };
  // A locomotive's gap to the car behind is 60 (short cars) or 80 (long ones), so its length
  // is at most 2 * 60 - 36 or 2 * 80 - 76; cars of a kind stand 38 or 80 apart.
  const Car cars[] = {{"model/ef65.mqo", 2 * 60 - 36}, {"model/dd51.mqo", 2 * 60 - 36},
                      {"model/ed75.mqo", 2 * 80 - 76}, {"model/kasha1.mqo", 38},
                      {"model/kasha2.mqo", 38},        {"model/kasha3.mqo", 38},
                      {"model/kasha4.mqo", 80},        {"model/kasha5.mqo", 80}};
  for (const Car& c : cars) {
    const gamelib::ModelInstance* m = gamelib::FindModel(Load(c.path));
    ASSERT_NE(m, nullptr) << c.path;
    Vec3 lo = m->data->boundsMin, hi = m->data->boundsMax;
    EXPECT_LT(hi.x - lo.x, c.maxLength) << c.path;
    EXPECT_GT(hi.x - lo.x, c.maxLength * 0.8f) << c.path;  // no toy among full-size cars
    EXPECT_NEAR(lo.x + hi.x, 0.0f, 1.0f) << c.path << ": origin not at the middle";
    EXPECT_NEAR(lo.y, 0.0f, 0.3f) << c.path << ": wheels not on the rails";
    EXPECT_LT(hi.z - lo.z, 15.0f) << c.path;
    EXPECT_LT(hi.y, 26.0f) << c.path << ": taller than the tunnel's bore";
  }
}

TEST(GeneratedModels, GroundLiesJustBelowTheTrackUnderTheWholeLayout) {
  int32_t ground = Load("model/ground.mqo");
  const gamelib::ModelInstance* m = gamelib::FindModel(ground);
  ASSERT_NE(m, nullptr);
  EXPECT_LT(m->data->boundsMin.x, -1500 - 500);
  EXPECT_GT(m->data->boundsMax.x, 1900 + 500);
  EXPECT_LT(m->data->boundsMin.z, -445 - 500);
  EXPECT_GT(m->data->boundsMax.z, 800 + 500);
  // Just below the rails wherever the layout is, and not far below.
  BuildCollisionGrid(ground, -1, 64, 4, 64);
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{200, 0, 200}, Vec3{1900, 0, -245}, Vec3{-1500, 0, 800}}) {
    SegmentHit hit = TestSegment(ground, -1, {p.x, 10, p.z}, {p.x, -10, p.z});
    ASSERT_TRUE(hit.HitFlag) << p.x << ", " << p.z;
    EXPECT_LT(hit.Position.y, -1.0f);
    EXPECT_GT(hit.Position.y, -6.0f);
  }
  // The track's bed reaches down to the ground, so no piece floats.
  const gamelib::ModelInstance* track = gamelib::FindModel(Load("model/senro0.mqo"));
  ASSERT_NE(track, nullptr);
  EXPECT_LE(track->data->boundsMin.y,
            TestSegment(ground, -1, {200, 10, 0}, {200, -10, 0}).Position.y);
}

TEST(GeneratedModels, TunnelsCoverTheirStraightAndClearTheTrains) {
  for (float x : {1600.0f, -1200.0f}) {
    int32_t tunnel = Load("model/tunnel.mqo");
    SetModelPosition(tunnel, {x, 0, -35});
    BuildCollisionGrid(tunnel, -1, 64, 4, 64);
    // Along the straight it covers, the hill is overhead, and a train's outline (13 wide,
    // 26 tall) is clear.
    for (float dx = -99; dx <= 99; dx += 9) {
      float px = x + dx;
      EXPECT_TRUE(TestSegment(tunnel, -1, {px, 100, -45}, {px, 30, -45}).HitFlag) << px;
      EXPECT_FALSE(TestSegment(tunnel, -1, {px, 26, -45}, {px, 0.5f, -45}).HitFlag) << px;
      for (float y : {2.0f, 12.0f, 20.0f}) {
        EXPECT_FALSE(TestSegment(tunnel, -1, {px, y, -45 - 7.5f}, {px, y, -45 + 7.5f}).HitFlag)
            << px << " " << y;
      }
    }
    // The curves beyond each end are open.
    EXPECT_FALSE(TestSegment(tunnel, -1, {x + 110, 50, -45}, {x + 110, 0.5f, -45}).HitFlag);
    EXPECT_FALSE(TestSegment(tunnel, -1, {x - 110, 50, -45}, {x - 110, 0.5f, -45}).HitFlag);
  }
}

}  // namespace
