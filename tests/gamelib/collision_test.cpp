// Collision grids and segment tests: joints between pieces, shared edges and vertices, misses
// just outside, snapshots that ignore later moves, and the grid agreeing with brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "model_fixtures.h"

namespace {

using fixtures::Floor;
using fixtures::MqoOfQuads;

class Collision : public ::testing::Test {
 protected:
  void TearDown() override { gamelib::ModelsReset(); }
};

SegmentHit Down(int32_t model, float x, float z, float y = 0) {
  return TestSegment(model, -1, {x, y + 10, z}, {x, y - 10, z});
}

TEST_F(Collision, VerticalSegmentHitsAFloorWithPositionAndNormal) {
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(Floor(-100, 100, -20, 20, 2)));
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid" : "direct");
    if (grid) {
      ASSERT_EQ(BuildCollisionGrid(m, -1, 64, 4, 64), 0);
    }
    const SegmentHit hit = Down(m, 30, 5);
    ASSERT_NE(hit.HitFlag, 0);
    EXPECT_FLOAT_EQ(hit.Position.x, 30);
    EXPECT_FLOAT_EQ(hit.Position.y, 2);
    EXPECT_FLOAT_EQ(hit.Position.z, 5);
    EXPECT_FLOAT_EQ(hit.Normal.y, 1);  // the floor faces up
    EXPECT_GE(hit.Triangle, 0);
    EXPECT_EQ(Down(m, 30, 5, 20).HitFlag, 0);  // segment above the floor
  }
}

TEST_F(Collision, CarOnTheJointOfTwoPiecesHitsBoth) {
  // Two pieces placed as the layout places them: each spans x -100..100 around its position.
  const std::string piece = MqoOfQuads(fixtures::TrackPiece());
  const int32_t a = fixtures::ModelFromMqo(piece);
  const int32_t b = DuplicateModel(a);
  SetModelPosition(b, {200, 0, 0});
  ASSERT_EQ(BuildCollisionGrid(a, -1, 64, 4, 64), 0);
  ASSERT_EQ(BuildCollisionGrid(b, -1, 64, 4, 64), 0);
  for (float z : {-20.0f, -8.0f, 0.0f, 7.5f, 20.0f}) {
    SCOPED_TRACE(z);
    EXPECT_NE(Down(a, 100, z).HitFlag, 0);
    EXPECT_NE(Down(b, 100, z).HitFlag, 0);
  }
  // Just outside: only the piece that is there.
  EXPECT_EQ(Down(a, 100.01f, 0).HitFlag, 0);
  EXPECT_NE(Down(b, 100.01f, 0).HitFlag, 0);
  EXPECT_NE(Down(a, 99.99f, 0).HitFlag, 0);
  EXPECT_EQ(Down(b, 99.99f, 0).HitFlag, 0);
  EXPECT_EQ(Down(a, 0, 20.01f).HitFlag, 0);
  EXPECT_EQ(Down(a, -100.01f, 0).HitFlag, 0);
}

TEST_F(Collision, SharedEdgesAndVerticesAlwaysHit) {
  // A floor of 7 x 5 quads (each split along a diagonal): every vertex, and points on every
  // edge and diagonal, are shared by two or more triangles and must hit, grid or not.
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(Floor(-70, 70, -25, 25, 0, 7, 5)));
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid" : "direct");
    if (grid) {
      ASSERT_EQ(BuildCollisionGrid(m, -1, 64, 4, 64), 0);
    }
    for (int i = 0; i <= 14; ++i) {
      for (int k = 0; k <= 10; ++k) {
        const float x = -70.0f + 10.0f * static_cast<float>(i);
        const float z = -25.0f + 5.0f * static_cast<float>(k);
        ASSERT_NE(Down(m, x, z).HitFlag, 0) << x << ", " << z;
      }
    }
  }
}

TEST_F(Collision, TheGridKeepsThePlacementItWasBuiltWith) {
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(Floor(-10, 10, -10, 10, 0)));
  SetModelPosition(m, {100, 0, 0});
  ASSERT_EQ(BuildCollisionGrid(m, -1, 8, 2, 8), 0);
  SetModelPosition(m, {500, 0, 0});
  EXPECT_NE(Down(m, 100, 0).HitFlag, 0);
  EXPECT_EQ(Down(m, 500, 0).HitFlag, 0);
  // Without a grid the test follows the model.
  const int32_t free = DuplicateModel(m);
  SetModelPosition(free, {500, 0, 0});
  EXPECT_NE(Down(free, 500, 0).HitFlag, 0);
  EXPECT_EQ(Down(free, 100, 0).HitFlag, 0);
}

TEST_F(Collision, RotationIsPartOfThePlacement) {
  // A long piece along x turned a quarter about y lies along z.
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(Floor(-100, 100, -20, 20, 0)));
  SetModelRotation(m, {0, 3.1415927f / 2, 0});
  ASSERT_EQ(BuildCollisionGrid(m, -1, 64, 4, 64), 0);
  EXPECT_NE(Down(m, 0, 90).HitFlag, 0);
  EXPECT_NE(Down(m, 0, -90).HitFlag, 0);
  EXPECT_EQ(Down(m, 90, 0).HitFlag, 0);
}

TEST_F(Collision, NearestHitOfManyAndObliqueSegments) {
  // A box: a segment through it meets two faces; the nearer is reported.
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(fixtures::Box({-1, -1, -1}, {1, 1, 1})));
  ASSERT_EQ(BuildCollisionGrid(m, -1, 4, 4, 4), 0);
  SegmentHit hit = TestSegment(m, -1, {-5, 0.25f, 0.5f}, {5, 0.25f, 0.5f});
  ASSERT_NE(hit.HitFlag, 0);
  EXPECT_FLOAT_EQ(hit.Position.x, -1);
  EXPECT_FLOAT_EQ(hit.Normal.x, -1);
  hit = TestSegment(m, -1, {5, 0.25f, 0.5f}, {-5, 0.25f, 0.5f});
  EXPECT_FLOAT_EQ(hit.Position.x, 1);
  hit = TestSegment(m, -1, {-3, -3, -3}, {3, 3, 3});
  ASSERT_NE(hit.HitFlag, 0);
  EXPECT_NEAR(hit.Position.x, -1, 1e-5f);
  EXPECT_NEAR(hit.Position.z, -1, 1e-5f);
  // Inside the box and not reaching a face: no hit.
  EXPECT_EQ(TestSegment(m, -1, {0, 0, 0}, {0.5f, 0.5f, 0.5f}).HitFlag, 0);
  // Ending exactly on a face counts.
  EXPECT_NE(TestSegment(m, -1, {0, 5, 0}, {0, 1, 0}).HitFlag, 0);
}

TEST_F(Collision, GridAgreesWithBruteForce) {
  const std::string piece = MqoOfQuads(fixtures::TrackPiece());
  const int32_t plain = fixtures::ModelFromMqo(piece);
  const int32_t gridded = DuplicateModel(plain);
  for (int32_t m : {plain, gridded}) {
    SetModelPosition(m, {-200, 0, 400});
    SetModelRotation(m, {0, 0.3f, 0});
  }
  ASSERT_EQ(BuildCollisionGrid(gridded, -1, 64, 4, 64), 0);
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> x(-320, -80), y(-5, 10), z(340, 460);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 a{x(random), y(random), z(random)};
    const Vec3 b = i % 2 == 0 ? Vec3{a.x, a.y - 12, a.z} : Vec3{x(random), y(random), z(random)};
    const SegmentHit h1 = TestSegment(plain, -1, a, b);
    const SegmentHit h2 = TestSegment(gridded, -1, a, b);
    ASSERT_EQ(h1.HitFlag != 0, h2.HitFlag != 0) << i;
    if (h1.HitFlag == 0) continue;
    ++hits;
    EXPECT_NEAR(h1.Position.x, h2.Position.x, 1e-3f);
    EXPECT_NEAR(h1.Position.y, h2.Position.y, 1e-3f);
    EXPECT_NEAR(h1.Position.z, h2.Position.z, 1e-3f);
  }
  EXPECT_GT(hits, 500);
}

TEST_F(Collision, DegenerateInputsDoNotHitOrCrash) {
  const int32_t m = fixtures::ModelFromMqo(MqoOfQuads(Floor(-1, 1, -1, 1, 0)));
  ASSERT_EQ(BuildCollisionGrid(m, -1, 4, 4, 4), 0);
  EXPECT_EQ(TestSegment(m, -1, {0, 0, 0}, {0, 0, 0}).HitFlag, 0);   // a point
  EXPECT_EQ(TestSegment(m, -1, {-5, 0, 0}, {5, 0, 0}).HitFlag, 0);  // in the floor's plane
  const float nan = std::nanf("");
  const float inf = INFINITY;
  EXPECT_EQ(TestSegment(m, -1, {nan, 1, 0}, {0, -1, 0}).HitFlag, 0);
  EXPECT_EQ(TestSegment(m, -1, {0, inf, 0}, {0, -inf, 0}).HitFlag, 0);
  EXPECT_EQ(TestSegment(m, 3, {0, 1, 0}, {0, -1, 0}).HitFlag, 0);  // no such frame
  EXPECT_EQ(BuildCollisionGrid(m, -1, 0, 4, 4), -1);
  EXPECT_EQ(BuildCollisionGrid(m, 5, 4, 4, 4), -1);
  // A model whose only face has no area, and one without faces.
  const int32_t flat = fixtures::ModelFromMqo(
      "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n"
      " 2 0 0\n }\n face 1 {\n 3 V(0 1 2)\n }\n}\n");
  ASSERT_GE(flat, 0);
  EXPECT_EQ(BuildCollisionGrid(flat, -1, 64, 4, 64), 0);
  EXPECT_EQ(TestSegment(flat, -1, {1, 1, 0}, {1, -1, 0}).HitFlag, 0);
  const int32_t empty = fixtures::ModelFromMqo("Metasequoia Document\nFormat Text Ver 1.0\nEof\n");
  ASSERT_GE(empty, 0);
  EXPECT_EQ(TestSegment(empty, -1, {1, 1, 0}, {1, -1, 0}).HitFlag, 0);
  EXPECT_EQ(BuildCollisionGrid(empty, -1, 64, 4, 64), 0);
  EXPECT_EQ(TestSegment(empty, -1, {1, 1, 0}, {1, -1, 0}).HitFlag, 0);
}

}  // namespace
