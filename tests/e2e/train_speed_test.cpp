// How fast the trains move on screen, seen from the bird's-eye view: Z makes every train
// faster, X slower down to a standstill, and Z starts them again.
#include "e2e_fixture.h"

namespace e2e {
namespace {

using TrainSpeed = ProgramTest;

// The level crossing at (400, 0, 400) seen from the starting bird's-eye camera: its gates move
// by themselves once a train has started them, so the motion of the trains is measured
// without it.
constexpr Rect kCrossing{590, 190, 750, 350};
// Below the mode's name: nothing but the trains and the crossing moves there.
constexpr Rect kScene{0, 20, 1024, 768};
constexpr int kChangeFloor = 24;

// Changed pixels per second between pictures taken `gapMs` apart, averaged over a few pairs:
// while the cars move less than their own length between two pictures, it grows with speed.
double Motion(unsigned long window, int gapMs = 100, int pairs = 5) {
  double sum = 0, seconds = 0;
  for (int i = 0; i < pairs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const testxvfb::Image a = testxvfb::Grab(window);
    SleepMs(gapMs);
    const auto t1 = std::chrono::steady_clock::now();
    const testxvfb::Image b = testxvfb::Grab(window);
    sum += ChangedPixels(a, b, kScene, kChangeFloor, kCrossing);
    seconds += std::chrono::duration<double>(t1 - t0).count();
  }
  return sum / seconds;
}

// True when nothing outside the crossing changes over `ms`, not even by one level: drawing is
// exact, so even a train creeping at 0.1 a frame changes the edges of its cars.
bool StandsStill(unsigned long window, int ms) {
  const testxvfb::Image a = testxvfb::Grab(window);
  SleepMs(ms);
  const testxvfb::Image b = testxvfb::Grab(window);
  return ChangedPixels(a, b, kScene, 0, kCrossing) == 0;
}

TEST_F(TrainSpeed, FasterAndSlowerKeysChangeHowFastTheTrainsMoveOnScreen) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(LooksDown(GrabWhen(window, LooksDown)));

  const double atStart = Motion(window);
  ASSERT_GT(atStart, 0.0) << "no train moves in the bird's-eye view";

  // Z held: one step of 0.1 every sixth frame. Measured in time, the motion also follows the
  // frame rate, which wanders on a busy machine, so only a clear rise counts.
  double faster = 0;
  EXPECT_TRUE(HoldUntil(
      "z", [&] { return (faster = Motion(window)) > 1.4 * atStart; }, kSlowMs))
      << "at the start " << atStart << ", with Z held " << faster;

  // X held: down to a standstill, one step every sixth frame. Should the last step above 0
  // (0.1 a frame) not have shown yet on a slow machine, X stays down a while longer: further
  // steps leave the speed at 0.
  held_.push_back("x");
  KeyDown("x");
  EXPECT_TRUE(WaitUntil([&] { return StandsStill(window, 1000); }, kSlowMs))
      << "the trains never stopped";
  SleepMs(2000);
  KeyUp("x");
  held_.pop_back();
  EXPECT_TRUE(StandsStill(window, 1500)) << "the trains moved on after X was let go";

  // Z again: they move.
  EXPECT_TRUE(HoldUntil("z", [&] { return !StandsStill(window, 300); }))
      << "the trains did not start again";
  EXPECT_EQ(EndWithEscape(p), 0);
}

}  // namespace
}  // namespace e2e
