// Animation attachments on the crossing-like sample: numbering, lengths, poses at the start,
// between keys and past the end, detaching, and the pose reaching collision.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "test_paths.h"
#include "x_parser.h"

namespace {

class Animation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(testpaths::SourceDir()) + "/tests/fuzz/x/crossing.x",
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto data = std::make_shared<gamelib::ModelData>();
    std::string error;
    ASSERT_TRUE(gamelib::ParseX(s.str(), "model/humikiri.x", *data, error)) << error;
    model_ = gamelib::AddModel(std::move(data));
    ASSERT_GE(model_, 0);
  }
  void TearDown() override { gamelib::ModelsReset(); }

  // Where the bar frame takes its point (1, 0, 0), in model space.
  Vec3 BarTip() const {
    const gamelib::ModelInstance* m = gamelib::FindModel(model_);
    return gamelib::TransformPoint(m->framePose.at(1), {1, 0, 0});
  }

  int32_t model_ = -1;
};

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Animation, AttachesBySetNumberInFileOrder) {
  EXPECT_EQ(AttachAnimation(model_, 3, -1, 0), -1);  // only three sets
  EXPECT_EQ(AttachAnimation(model_, -1, -1, 0), -1);
  EXPECT_EQ(AttachAnimation(model_, 0, 5, 0), -1);  // only the model's own animations
  const int32_t rest = AttachAnimation(model_, 0, -1, 0);
  ASSERT_GE(rest, 0);
  EXPECT_EQ(GetAnimationLength(model_, rest), 0.0f);
  EXPECT_EQ(DetachAnimation(model_, rest), 0);
  const int32_t empty = AttachAnimation(model_, 1, -1, 0);  // the empty set still counts
  ASSERT_GE(empty, 0);
  EXPECT_EQ(GetAnimationLength(model_, empty), 0.0f);
  EXPECT_EQ(SetAnimationTime(model_, empty, 10), 0);
  EXPECT_EQ(DetachAnimation(model_, empty), 0);
  const int32_t lower = AttachAnimation(model_, 2, -1, 0);
  ASSERT_GE(lower, 0);
  EXPECT_EQ(GetAnimationLength(model_, lower), 100.0f);
}

TEST_F(Animation, MissingAttachmentsGiveTheEmptyValues) {
  EXPECT_EQ(GetAnimationLength(model_, 0), -1.0f);  // nothing attached yet
  EXPECT_EQ(GetAnimationLength(model_, -1), -1.0f);
  EXPECT_EQ(SetAnimationTime(model_, 0, 5), -1);
  EXPECT_EQ(DetachAnimation(model_, -1), -1);
  EXPECT_EQ(DetachAnimation(model_, 7), -1);
  const int32_t a = AttachAnimation(model_, 2, -1, 0);
  EXPECT_EQ(DetachAnimation(model_, a), 0);
  EXPECT_EQ(GetAnimationLength(model_, a), -1.0f);  // detached
  EXPECT_EQ(DetachAnimation(model_, a), -1);        // twice: ignored
}

TEST_F(Animation, PosesAtTheStartBetweenKeysAndPastTheEnd) {
  ExpectNear(BarTip(), {1, 5, 0});  // bind pose
  const int32_t a = AttachAnimation(model_, 2, -1, 0);
  ExpectNear(BarTip(), {1, 5, 0});  // a new attachment stands at time 0
  ASSERT_EQ(SetAnimationTime(model_, a, 50), 0);
  // Halfway: 45 degrees about z (slerp), halfway up from 5 to 6 (lerp).
  const float h = std::sqrt(0.5f);
  ExpectNear(BarTip(), {h, 5.5f + h, 0});
  SetAnimationTime(model_, a, 100);
  ExpectNear(BarTip(), {0, 7, 0});
  SetAnimationTime(model_, a, 1e6f);  // past the end: the end pose
  ExpectNear(BarTip(), {0, 7, 0});
  SetAnimationTime(model_, a, -20);  // before the start: the start pose
  ExpectNear(BarTip(), {1, 5, 0});
  SetAnimationTime(model_, a, 25);
  const float q = 3.1415927f / 8;  // a quarter of the way: 22.5 degrees
  ExpectNear(BarTip(), {std::cos(q), 5.25f + std::sin(q), 0});
  // Detaching returns to the bind pose.
  DetachAnimation(model_, a);
  ExpectNear(BarTip(), {1, 5, 0});
}

TEST_F(Animation, SwitchingAnimationsReusesTheAttachment) {
  const int32_t first = AttachAnimation(model_, 0, -1, 0);
  for (int i = 0; i < 10; ++i) {
    DetachAnimation(model_, first);
    EXPECT_EQ(AttachAnimation(model_, i % 3, -1, 0), first);
  }
  EXPECT_EQ(gamelib::FindModel(model_)->attachments.size(), 1u);
}

TEST_F(Animation, DuplicatesStartInTheBindPose) {
  const int32_t a = AttachAnimation(model_, 2, -1, 0);
  SetAnimationTime(model_, a, 100);
  const int32_t copy = DuplicateModel(model_);
  const auto* m = gamelib::FindModel(copy);
  EXPECT_TRUE(m->attachments.empty());
  ExpectNear(gamelib::TransformPoint(m->framePose.at(1), {1, 0, 0}), {1, 5, 0});
  EXPECT_EQ(GetAnimationLength(copy, a), -1.0f);
}

TEST_F(Animation, CollisionFollowsThePose) {
  // The barrier runs along +x from the bar's origin at rest; at the end of "Lower" it has
  // turned a quarter about z and points up, so a segment across it at x = 2 misses.
  const Vec3 from{2, 5.1f, -1}, to{2, 5.1f, 1};
  EXPECT_NE(TestSegment(model_, -1, from, to).HitFlag, 0);
  const int32_t a = AttachAnimation(model_, 2, -1, 0);
  SetAnimationTime(model_, a, 100);
  EXPECT_EQ(TestSegment(model_, -1, from, to).HitFlag, 0);
  EXPECT_NE(TestSegment(model_, -1, {-0.1f, 8, -1}, {-0.1f, 8, 1}).HitFlag, 0);
  // A grid is a snapshot of the pose it was built in.
  ASSERT_EQ(BuildCollisionGrid(model_, -1, 8, 8, 8), 0);
  SetAnimationTime(model_, a, 0);
  EXPECT_EQ(TestSegment(model_, -1, from, to).HitFlag, 0);
}

}  // namespace
