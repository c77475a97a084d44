// The camera views as a user sees them: F1 to F4 change the picture and the mode's name, the
// split view's two halves meet at the middle row, the arrow keys turn the fixed view and move
// the bird's-eye view, and the mouse wheel raises and lowers the bird's-eye view.
#include "e2e_fixture.h"

namespace e2e {
namespace {

using Views = ProgramTest;

// The fixed views look level: above the horizon (the middle row) the picture is mostly sky.
bool LooksLevel(const testxvfb::Image& img) {
  return !img.Empty() && FractionNear(img, {0, 40, 1024, 300}, kClearColour, 2) > 0.8 &&
         FractionNear(img, {0, 400, 1024, 768}, kClearColour, 2) < 0.05;
}
// The split view: each half shows sky at its top and ground at its bottom, so at the dividing
// row the ground of the upper half meets the sky of the lower one.
bool SplitAtTheMiddle(const testxvfb::Image& img) {
  return !img.Empty() && FractionNear(img, {80, 0, 1024, 40}, kClearColour, 2) > 0.6 &&
         FractionNear(img, {0, 372, 1024, 384}, kClearColour, 2) < 0.2 &&
         FractionNear(img, {0, 384, 1024, 424}, kClearColour, 2) > 0.6 &&
         FractionNear(img, {0, 756, 1024, 768}, kClearColour, 2) < 0.2;
}

std::vector<uint8_t> Name(const testxvfb::Image& img) { return WhiteMask(img, kNameRect); }

TEST_F(Views, ModeKeysChangeThePictureAndTheNameInTheCorner) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);

  // Starts in the bird's-eye view, "俯瞰".
  const testxvfb::Image birdsEye = GrabWhen(window, LooksDown);
  ASSERT_TRUE(LooksDown(birdsEye));
  Keep(birdsEye, "birdseye");
  const auto birdsEyeName = Name(birdsEye);

  // F1: the fixed view near the origin, "注視".
  testxvfb::Image fixed;
  ASSERT_TRUE(HoldUntil("F1", [&] { return LooksLevel(fixed = testxvfb::Grab(window)); }));
  Keep(fixed, "fixed");
  const auto fixedName = Name(fixed);

  // F2: the view beside the level crossing, a different picture under the same name.
  testxvfb::Image crossing;
  ASSERT_TRUE(HoldUntil("F2", [&] {
    crossing = testxvfb::Grab(window);
    return MeanDifference(crossing, fixed, {0, 384, 1024, 768}) > 10;
  }));
  crossing = GrabWhen(window, LooksLevel);
  EXPECT_TRUE(LooksLevel(crossing));
  Keep(crossing, "crossing");
  const auto crossingName = Name(crossing);

  // F3: the split view, "車載".
  testxvfb::Image split;
  ASSERT_TRUE(HoldUntil("F3", [&] { return SplitAtTheMiddle(split = testxvfb::Grab(window)); }));
  Keep(split, "split");
  const auto splitName = Name(split);

  // F4: back to the bird's-eye view, where it was.
  testxvfb::Image again;
  ASSERT_TRUE(HoldUntil("F4", [&] { return LooksDown(again = testxvfb::Grab(window)); }));
  again = testxvfb::Grab(window);
  const auto againName = Name(again);

  // Each name shows as white text; the two fixed views share theirs. Over the sky a name gives
  // the same mask every time; over the ground its anti-aliased edge reaches the white floor a
  // little further out, so masks are compared only over like backgrounds where equal.
  for (const auto* mask : {&birdsEyeName, &fixedName, &crossingName, &splitName, &againName}) {
    EXPECT_GT(CountSet(*mask), 20);
  }
  EXPECT_LE(MaskDifference(fixedName, crossingName), 2);
  EXPECT_GT(MaskDifference(fixedName, splitName), 20);
  EXPECT_GT(MaskDifference(fixedName, birdsEyeName), 20);
  EXPECT_GT(MaskDifference(splitName, birdsEyeName), 20);
  EXPECT_LE(MaskDifference(birdsEyeName, againName), 10);

  // The bird's-eye view comes back as it was; only the trains have moved on.
  EXPECT_LT(MeanDifference(birdsEye, again, kWholeWindow), 3.0);
  EXPECT_EQ(EndWithEscape(p), 0);
}

TEST_F(Views, SplitViewShowsTwoDifferentHalvesDividedAtTheMiddle) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  testxvfb::Image split;
  ASSERT_TRUE(HoldUntil("F3", [&] { return SplitAtTheMiddle(split = testxvfb::Grab(window)); }));
  // A train's locomotive may be in a tunnel or just behind another train for a while; wait
  // for a moment when both halves see open country.
  split = GrabWhen(window, SplitAtTheMiddle);
  ASSERT_TRUE(SplitAtTheMiddle(split));
  // Two cameras on two trains: the halves are different pictures.
  EXPECT_GT(MeanDifferenceWithin(split, {0, 0, 1024, 384}, 0, 384), 5.0);
  // Both halves move with their trains.
  const testxvfb::Image later = GrabWhen(window, [&](const testxvfb::Image& img) {
    return MeanDifference(img, split, {0, 0, 1024, 384}) > 2 &&
           MeanDifference(img, split, {0, 384, 1024, 768}) > 2;
  });
  EXPECT_GT(MeanDifference(later, split, {0, 0, 1024, 384}), 2);
  EXPECT_GT(MeanDifference(later, split, {0, 384, 1024, 768}), 2);
  EXPECT_EQ(EndWithEscape(p), 0);
}

// The same picture but for a few pixels: the level crossing's gates, which move by themselves
// for a while once a train has started them, are thin bars far off.
bool NearlySame(const testxvfb::Image& a, const testxvfb::Image& b) {
  return ChangedPixels(a, b, kWholeWindow, 24) <= 60;
}

// True when two pictures `gapMs` apart are nearly the same.
bool Unchanged(unsigned long window, int gapMs = 300) {
  const testxvfb::Image a = testxvfb::Grab(window);
  SleepMs(gapMs);
  return NearlySame(a, testxvfb::Grab(window));
}

// The picture once nothing in it moves any more.
testxvfb::Image Still(unsigned long window, int gapMs = 300) {
  testxvfb::Image last = testxvfb::Grab(window);
  WaitUntil(
      [&] {
        SleepMs(gapMs);
        const testxvfb::Image now = testxvfb::Grab(window);
        const bool same = NearlySame(last, now);
        last = now;
        return same;
      },
      kReactMs);
  return last;
}

// Moves the view by short presses of `key` until the picture has moved at least `enough`
// pixels along the axis. Each press is measured against the picture before it, once the
// picture is still again (`still` gives it), so that a step stays small against what the
// match searches and against any repeating pattern (a row of like cars, sleepers). The
// program reads the key once a frame, so a press shorter than a frame may go unseen and a
// long one turns far: the presses lengthen while they change nothing and shorten when a step
// comes out too large to trust. Returns the steps measured.
std::vector<int> MoveBySteps(const std::string& key, testxvfb::Image& picture,
                             const std::function<testxvfb::Image()>& still, Rect band,
                             bool horizontal, int enough) {
  std::vector<int> steps;
  int total = 0, pressMs = 40;
  WaitUntil(
      [&] {
        HoldFor(key, pressMs);
        const testxvfb::Image now = still();
        const int step = EstimateShift(picture, now, band, horizontal, 300);
        picture = now;
        // A shift of one half-resolution pixel is within what moving trains can pull.
        if (std::abs(step) <= 2) {
          pressMs = std::min(pressMs * 2, 1000);
        } else if (std::abs(step) > 120) {
          pressMs = std::max(pressMs / 2, 10);
        } else {
          steps.push_back(step);
          total += step;
        }
        return std::abs(total) >= enough;
      },
      kSlowMs);
  return steps;
}

TEST_F(Views, ArrowsTurnTheFixedViewOnItsSpot) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  // The trains start by the fixed view's spot and pass close in front of it. Stopped (X held
  // down to speed 0) they stand still, and only the turn moves the picture.
  ASSERT_TRUE(HoldUntil(
      "x", [&] { return Unchanged(window); }, kSlowMs));
  ASSERT_TRUE(HoldUntil("F1", [&] { return LooksLevel(testxvfb::Grab(window)); }));
  testxvfb::Image picture = Still(window);
  ASSERT_TRUE(LooksLevel(picture));

  // A turn on the spot moves near and far alike, sideways; the horizon stays where it is.
  const Rect band{0, 200, 1024, 700};
  struct Case {
    const char* key;
    int sign;  // which way the content moves: turning right moves it to the left
  };
  for (const Case& c : {Case{"Right", -1}, Case{"Left", +1}}) {
    SCOPED_TRACE(c.key);
    const std::vector<int> steps = MoveBySteps(
        c.key, picture, [&] { return Still(window); }, band, true, 40);
    ASSERT_FALSE(steps.empty()) << "the view did not turn";
    for (int step : steps) EXPECT_GT(step * c.sign, 0) << "content moved by " << step;
    Keep(picture, std::string(c.key) + "-after");
    EXPECT_TRUE(LooksLevel(picture)) << "a turn keeps the view level";
  }
  EXPECT_EQ(EndWithEscape(p), 0);
}

// The bird's-eye view once it has stopped moving: two pictures a little apart show the ground
// in the same place (only the small trains move).
testxvfb::Image Settled(unsigned long window) {
  const Rect middle{128, 96, 896, 672};
  testxvfb::Image last = testxvfb::Grab(window);
  WaitUntil(
      [&] {
        SleepMs(150);
        const testxvfb::Image now = testxvfb::Grab(window);
        const bool still = EstimateShift(last, now, middle, true, 40) == 0 &&
                           EstimateShift(last, now, middle, false, 40) == 0;
        last = now;
        return still;
      },
      kReactMs);
  return last;
}

TEST_F(Views, ArrowsMoveTheBirdsEyeViewOverTheLayout) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(LooksDown(GrabWhen(window, LooksDown)));
  testxvfb::Image picture = Settled(window);

  // The top of the picture points along +z and its right side along +x: moving the view one
  // way moves the ground the other way across the screen, and not across it.
  struct Case {
    const char* key;
    bool horizontal;
    int sign;
  };
  const Rect middle{128, 96, 896, 672};
  for (const Case& c : {Case{"Up", false, +1}, Case{"Right", true, -1}, Case{"Down", false, -1},
                        Case{"Left", true, +1}}) {
    SCOPED_TRACE(c.key);
    const testxvfb::Image before = picture;
    const std::vector<int> steps = MoveBySteps(
        c.key, picture, [&] { return Settled(window); }, middle, c.horizontal, 30);
    ASSERT_FALSE(steps.empty()) << "the view did not move";
    for (int step : steps) EXPECT_GT(step * c.sign, 0) << "the ground moved by " << step;
    Keep(picture, std::string(c.key) + "-after");
    // Across the move the ground stays put; the trains running meanwhile may pull the match
    // of a picture by a few pixels.
    EXPECT_LE(std::abs(EstimateShift(before, picture, middle, !c.horizontal, 200)), 8);
  }
  EXPECT_EQ(EndWithEscape(p), 0);
}

TEST_F(Views, MouseWheelRaisesAndLowersTheBirdsEyeViewAndNothingElse) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  const testxvfb::Image start = GrabWhen(window, LooksDown);
  ASSERT_TRUE(LooksDown(start));
  const Rect middle{256, 192, 768, 576};

  // The view changes by one step in each frame in which the wheel turned, however far: each
  // click waits until its step has been drawn, so no two share a frame. Towards the user
  // (button 5) raises the view by 100, away (4) lowers it by 100.
  auto turn = [&](int button, int clicks) {
    for (int i = 0; i < clicks; ++i) {
      const testxvfb::Image was = testxvfb::Grab(window);
      Click(button);
      EXPECT_TRUE(WaitUntil(
          [&] {
            return std::abs(EstimateScale(was, testxvfb::Grab(window), middle, 0.8, 1.2) - 1.0) >
                   0.03;
          },
          kReactMs))
          << "click " << i << " of button " << button << " changed nothing";
    }
  };
  turn(5, 3);  // 1000 -> 1300: the ground shrinks to about 1000 / 1300 of its size
  const testxvfb::Image raised = GrabWhen(window, LooksDown);
  const double shrink = EstimateScale(start, raised, middle, 0.5, 1.5);
  EXPECT_GT(shrink, 0.70);
  EXPECT_LT(shrink, 0.84);

  turn(4, 3);  // back to 1000
  const testxvfb::Image lowered = GrabWhen(window, LooksDown);
  EXPECT_NEAR(EstimateScale(raised, lowered, middle, 0.5, 1.5), 1.3, 0.08);
  EXPECT_NEAR(EstimateScale(start, lowered, middle, 0.5, 1.5), 1.0, 0.02);

  // In the fixed view the wheel's turns are counted and thrown away: back in the bird's-eye
  // view the height is unchanged.
  ASSERT_TRUE(HoldUntil("F1", [&] { return LooksLevel(testxvfb::Grab(window)); }));
  for (int i = 0; i < 3; ++i) {
    Click(5);
    SleepMs(100);
  }
  // Time for a frame to take the turns before the mode changes, even on a slow machine.
  SleepMs(1000);
  ASSERT_TRUE(HoldUntil("F4", [&] { return LooksDown(testxvfb::Grab(window)); }));
  const testxvfb::Image back = GrabWhen(window, LooksDown);
  EXPECT_NEAR(EstimateScale(start, back, middle, 0.5, 1.5), 1.0, 0.02);
  EXPECT_EQ(EndWithEscape(p), 0);
}

}  // namespace
}  // namespace e2e
