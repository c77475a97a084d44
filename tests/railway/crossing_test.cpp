// The level crossing against the recording stand-in: construction, the step table after a start,
// the times held at the animation's length, restarts, the split view's two steps a frame.
#include "crossing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "recording_gamelib.h"

namespace {

// What one step showed: the animation attached when the model was drawn and the time last
// handed to that attachment (0 when none was since it was attached).
struct Shown {
  int32_t animation;
  float time;
  bool operator==(const Shown&) const = default;
};

class CrossingTest : public ::testing::Test {
 protected:
  void SetUp() override { Watch(); }
  void TearDown() override { rec::Reset(); }

  // Resets the stand-in and follows the crossing's attachments and times as calls are made.
  void Watch() {
    rec::Reset();
    times.clear();
    rec::script.onCall = [this](const rec::Call& c) {
      if (c.name == "SetAnimationTime") times[static_cast<int32_t>(c.args[1])] = float(c.args[2]);
      const auto model = rec::models.find(static_cast<int32_t>(c.args.empty() ? -1 : c.args[0]));
      if (c.name == "DrawModel" && model != rec::models.end()) {
        const auto& attached = model->second.attachments;
        EXPECT_EQ(attached.size(), 1u) << "never more than one attachment";
        drawn = attached.empty() ? Shown{-1, 0}
                                 : Shown{attached.begin()->second, times[attached.begin()->first]};
      }
    };
  }
  // Steps once and tells what the draw showed.
  Shown Step(LevelCrossing& crossing) {
    drawn = Shown{-2, 0};
    StepAndDrawCrossing(crossing);
    EXPECT_NE(drawn.animation, -2) << "no draw";
    return drawn;
  }
  std::map<int32_t, float> times;  // attachment index -> time last set (0 until set)
  Shown drawn;
};

TEST_F(CrossingTest, ConstructionLoadsPlacesAndAttachesAnimationZero) {
  rec::script.animationLength = [](int32_t, int32_t animation) {
    return 10.0f + static_cast<float>(animation);
  };
  LevelCrossing crossing;
  EXPECT_EQ(rec::CallNames(), (std::vector<std::string>{"LoadModel", "SetModelPosition",
                                                        "AttachAnimation", "GetAnimationLength"}));
  EXPECT_EQ(rec::calls[0].text, "model/humikiri.x");
  EXPECT_EQ(rec::calls[1].args, (std::vector<double>{double(crossing.Model), 400, 0, 400}));
  EXPECT_EQ(rec::calls[2].args, (std::vector<double>{double(crossing.Model), 0, -1, 0, 0}));
  EXPECT_EQ(crossing.AttachIndex[0], 0);
  EXPECT_EQ(crossing.AnimLength, 10.0f);
  EXPECT_EQ(crossing.PlayTime, 0.0f);
  EXPECT_EQ(crossing.PrevAnim, 0);
  EXPECT_EQ(crossing.CurAnim, 0);
  EXPECT_FALSE(crossing.Active);
  EXPECT_EQ(crossing.StepCount, 0);
}

TEST_F(CrossingTest, AtRestEveryStepDrawsAndCountsOnly) {
  LevelCrossing crossing;
  rec::calls.clear();
  for (int k = 1; k <= 1200; ++k) EXPECT_EQ(Step(crossing), (Shown{0, 0.0f})) << k;
  EXPECT_EQ(rec::CountCalls("DrawModel"), 1200);
  EXPECT_EQ(rec::CountCalls("DrawModel"), static_cast<int>(rec::calls.size()));
  EXPECT_EQ(crossing.StepCount, 1200);
  EXPECT_FALSE(crossing.Active);
  EXPECT_EQ(crossing.CurAnim, 0);
}

// The step table: animation 1 for steps 1-700, 2 for 701-1000, at rest from 1001, each time
// growing by one a step while below the animation's length and then held.
TEST_F(CrossingTest, StepTableAfterAStart) {
  for (float length : {30.0f, 30.5f}) {
    SCOPED_TRACE(length);
    Watch();
    rec::script.animationLength = [length](int32_t, int32_t) { return length; };
    LevelCrossing crossing;
    StartCrossing(crossing);
    EXPECT_TRUE(crossing.Active);
    const float held = length == 30.0f ? 30.0f : 31.0f;
    int timesSet = 0;
    for (int k = 1; k <= 1100; ++k) {
      const size_t before = rec::calls.size();
      const Shown shown = Step(crossing);
      for (size_t i = before; i < rec::calls.size(); ++i)
        if (rec::calls[i].name == "SetAnimationTime") ++timesSet;
      Shown expected{0, 0.0f};
      if (k <= 700)
        expected = {1, std::min(float(k), held)};
      else if (k <= 1000)
        expected = {2, std::min(float(k - 700), held)};
      ASSERT_EQ(shown, expected) << "step " << k;
      if (k == 700 || k == 1000) {
        EXPECT_EQ(crossing.PlayTime, 0.0f) << "switched after the draw";
        EXPECT_EQ(crossing.CurAnim, k == 700 ? 2 : 0);
        EXPECT_EQ(crossing.PrevAnim, k == 700 ? 1 : 2);
      }
    }
    EXPECT_EQ(timesSet, 2 * static_cast<int>(held)) << "no time handed on once it is held";
    EXPECT_FALSE(crossing.Active);
    EXPECT_EQ(crossing.StepCount, 1100);
  }
}

TEST_F(CrossingTest, AStartAtCount999BeginsAgain) {
  LevelCrossing crossing;
  StartCrossing(crossing);
  for (int k = 1; k <= 999; ++k) Step(crossing);
  ASSERT_EQ(crossing.CurAnim, 2);
  StartCrossing(crossing);
  EXPECT_EQ(crossing.CurAnim, 1);
  EXPECT_EQ(crossing.PrevAnim, 2);
  EXPECT_EQ(crossing.StepCount, 0);
  EXPECT_EQ(crossing.PlayTime, 0.0f);
  EXPECT_EQ(Step(crossing), (Shown{1, 1.0f}));
  for (int k = 2; k <= 700; ++k) EXPECT_EQ(Step(crossing).animation, 1) << k;
  EXPECT_EQ(Step(crossing), (Shown{2, 1.0f})) << "700 steps after the latest start";
}

TEST_F(CrossingTest, AStartWhileAnimationOnePlaysAttachesItAnew) {
  rec::script.animationLength = [](int32_t, int32_t) { return 500.0f; };
  LevelCrossing crossing;
  StartCrossing(crossing);
  for (int k = 1; k <= 350; ++k) Step(crossing);
  ASSERT_EQ(crossing.PlayTime, 350.0f);
  const int32_t old = crossing.AttachIndex[1];
  rec::calls.clear();
  StartCrossing(crossing);
  EXPECT_EQ(rec::CallNames(),
            (std::vector<std::string>{"DetachAnimation", "AttachAnimation", "GetAnimationLength"}));
  EXPECT_EQ(rec::calls[0].args[1], old);
  EXPECT_EQ(Step(crossing), (Shown{1, 1.0f}));
}

// Two steps a frame: frame j shows step 2j+1 above and 2j+2 below; step 700 falls in the lower
// half of frame 349, so the upper half of frame 350 is the first to show animation 2.
TEST_F(CrossingTest, SplitViewTakesTwoStepsAFrame) {
  LevelCrossing crossing;
  StartCrossing(crossing);
  for (int frame = 0; frame < 520; ++frame) {
    const Shown upper = Step(crossing);
    const Shown lower = Step(crossing);
    const int32_t expected = frame < 350 ? 1 : frame < 500 ? 2 : 0;
    ASSERT_EQ(upper.animation, expected) << frame;
    ASSERT_EQ(lower.animation, expected) << frame;
    if (frame == 0) {
      EXPECT_EQ(upper.time, 1.0f);
      EXPECT_EQ(lower.time, 2.0f);
    }
    if (frame == 350) {
      EXPECT_EQ(upper.time, 1.0f);
    }
  }
}

TEST_F(CrossingTest, WithoutItsModelTheCrossingStillCountsAndSwitches) {
  rec::script.fileExists = [](const std::string&) { return false; };
  LevelCrossing crossing;
  EXPECT_EQ(crossing.Model, -1);
  EXPECT_EQ(crossing.AttachIndex[0], -1);
  EXPECT_EQ(crossing.AnimLength, -1.0f);
  StartCrossing(crossing);
  for (int k = 1; k <= 1000; ++k) StepAndDrawCrossing(crossing);
  EXPECT_EQ(rec::CountCalls("SetAnimationTime"), 0) << "a length of -1 never lets time grow";
  EXPECT_EQ(rec::CountCalls("AttachAnimation"), 4);
  EXPECT_FALSE(crossing.Active);
  EXPECT_EQ(crossing.CurAnim, 0);
}

TEST_F(CrossingTest, StepCountWrapsAtTheIntegerLimit) {
  LevelCrossing crossing;
  crossing.StepCount = INT32_MAX;
  StepAndDrawCrossing(crossing);
  EXPECT_EQ(crossing.StepCount, INT32_MIN);
}

TEST_F(CrossingTest, AnAnimationNumberOutsideTheModelsThreeIsIgnored) {
  LevelCrossing crossing;
  rec::calls.clear();
  for (int32_t n : {-1, 3, 1000}) SwitchCrossingAnimation(crossing, n);
  EXPECT_TRUE(rec::calls.empty());
  EXPECT_EQ(crossing.CurAnim, 0);
}

}  // namespace
