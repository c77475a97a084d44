// The level crossing's model through the library: its three animations with the lengths the
// generator wrote, in ticks the program steps one at a time; the arms upright at rest, across
// the road while lowered, up again after rising; the two lamps of each post taking turns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../tools/datagen/crossing.h"
#include "data_fixture.h"
#include "gamelib.h"
#include "model_data.h"

namespace {

const ::testing::Environment* const kRunDir =
    ::testing::AddGlobalTestEnvironment(new datatest::InRunDir);

class CrossingModel : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = datatest::Load("model/humikiri.x");
    ASSERT_GE(model_, 0);
    SetModelPosition(model_, {400, 0, 400});
  }
  const gamelib::ModelInstance& Instance() const { return *gamelib::FindModel(model_); }
  int32_t Frame(const std::string& name) const {
    const auto& frames = Instance().data->frames;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].name == name) return static_cast<int32_t>(i);
    ADD_FAILURE() << "no frame " << name;
    return 0;
  }
  // The pose's matrix of a frame in model space (the crossing's own, origin at its middle).
  const gamelib::Mat4& Pose(const std::string& frame) const {
    return Instance().framePose[static_cast<size_t>(Frame(frame))];
  }
  // Where the tip of arm n is, in crossing space.
  Vec3 ArmTip(int n) const {
    const auto& m = Pose("Arm" + std::to_string(n)).m;
    float l = static_cast<float>(datagen::kArmLength);
    return {m[12] + l * m[4], m[13] + l * m[5], m[14] + l * m[6]};
  }
  bool Lit(const std::string& lamp) const {
    const auto& m = Pose(lamp).m;
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) > 0.5f;
  }
  int32_t Attach(int32_t animation) {
    int32_t a = AttachAnimation(model_, animation, -1, 0);
    EXPECT_GE(a, 0) << "animation " << animation;
    return a;
  }
  int32_t model_ = -1;
};

TEST_F(CrossingModel, HasThreeAnimationsOfTheLengthsWritten) {
  EXPECT_EQ(Instance().data->animations.size(), 3u);
  const float lengths[] = {datagen::kRestTicks, datagen::kLoweringTicks, datagen::kRaisingTicks};
  for (int32_t n = 0; n < 3; ++n) {
    int32_t a = Attach(n);
    EXPECT_FLOAT_EQ(GetAnimationLength(model_, a), lengths[n]) << "animation " << n;
    DetachAnimation(model_, a);
  }
  // The program plays animation 1 for 700 steps and animation 2 for 300, one tick a step.
  EXPECT_GE(datagen::kLoweringTicks, 700);
  EXPECT_GE(datagen::kRaisingTicks, datagen::kArmsRise);
}

TEST_F(CrossingModel, ArmsStandUpAtRestLieAcrossTheRoadWhenDownAndRiseAgain) {
  int32_t rest = Attach(0);
  SetAnimationTime(model_, rest, 0);
  for (int n = 0; n < 2; ++n) {
    Vec3 tip = ArmTip(n);
    EXPECT_GT(tip.y, 40.0f) << "arm " << n << " not upright at rest";
    EXPECT_GT(std::fabs(tip.x), 20.0f) << "arm " << n << " over the road at rest";
  }
  DetachAnimation(model_, rest);

  int32_t lowering = Attach(1);
  for (float t : {static_cast<float>(datagen::kArmsDown), 400.0f, 700.0f}) {
    SetAnimationTime(model_, lowering, t);
    for (int n = 0; n < 2; ++n) {
      Vec3 tip = ArmTip(n);
      EXPECT_NEAR(tip.y, datagen::kArmPivotY, 0.5) << "arm " << n << " at " << t;
      // Across the road (x from -20 to 20), each on its own side of the track.
      EXPECT_LT(std::fabs(tip.x), 20.0f) << "arm " << n << " at " << t;
      EXPECT_GT(tip.z * (n == 0 ? -1.0f : 1.0f), 12.0f) << "arm " << n << " at " << t;
    }
  }
  // Half-way down while lowering.
  SetAnimationTime(model_, lowering, (datagen::kArmsStartDown + datagen::kArmsDown) / 2.0f);
  EXPECT_GT(ArmTip(0).y, 10.0f);
  EXPECT_LT(ArmTip(0).y, 40.0f);
  DetachAnimation(model_, lowering);

  int32_t raising = Attach(2);
  SetAnimationTime(model_, raising, 1);
  EXPECT_LT(ArmTip(0).y, 5.0f);
  for (float t : {static_cast<float>(datagen::kArmsRise), 300.0f}) {
    SetAnimationTime(model_, raising, t);
    for (int n = 0; n < 2; ++n) EXPECT_GT(ArmTip(n).y, 40.0f) << "arm " << n << " at " << t;
  }
}

TEST_F(CrossingModel, LampsTakeTurnsWhileLoweredAndAreDarkOtherwise) {
  int32_t lowering = Attach(1);
  int32_t changes = 0;
  bool last = false;
  for (int32_t t = 1; t <= 700; ++t) {
    SetAnimationTime(model_, lowering, static_cast<float>(t));
    bool a0 = Lit("Lamp0A"), b0 = Lit("Lamp0B"), a1 = Lit("Lamp1A"), b1 = Lit("Lamp1B");
    ASSERT_NE(a0, b0) << "post 0 at tick " << t << ": one lamp lit, not both or none";
    ASSERT_EQ(a0, a1) << "the posts flash together, tick " << t;
    ASSERT_EQ(b0, b1) << "tick " << t;
    if (t > 1 && a0 != last) ++changes;
    last = a0;
  }
  // About once a half second (30 ticks) through the whole lowered phase.
  EXPECT_GE(changes, 700 / datagen::kFlashHalfPeriod - 1);
  DetachAnimation(model_, lowering);
  for (int32_t n : {0, 2}) {
    int32_t a = Attach(n);
    for (float t : {0.0f, 1.0f, 100.0f, 300.0f}) {
      SetAnimationTime(model_, a, t);
      for (const char* lamp : {"Lamp0A", "Lamp0B", "Lamp1A", "Lamp1B"})
        EXPECT_FALSE(Lit(lamp)) << lamp << " in animation " << n << " at " << t;
    }
    DetachAnimation(model_, a);
  }
}

}  // namespace
