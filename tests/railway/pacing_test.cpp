// Frame pacing against a scripted clock: the recording stand-in's Sleep advances its clock, so
// each case sets the clock for the work a frame did and reads back the waits and frame ends.
#include "pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "recording_gamelib.h"

namespace {

constexpr int64_t Wrap = int64_t{1} << 31;

// What one PaceFrame call did.
struct Paced {
  int64_t sleptMs = 0;  // 0 when it did not sleep
  int sleeps = 0;
  int clockReads = 0;
  int64_t endMs = 0;  // the stand-in's unwrapped clock after the call
};

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    ResetFramePacing();
  }
  void TearDown() override { ResetFramePacing(); }

  // One frame whose work ends at `nowMs` (unwrapped); the stand-in reads it in 31 bits.
  Paced PaceAt(int64_t nowMs) {
    rec::clockMs = nowMs;
    return Pace();
  }
  // One frame that took `workMs` after the previous frame's end.
  Paced PaceAfter(int64_t workMs) { return PaceAt(rec::clockMs + workMs); }

  Paced Pace() {
    rec::calls.clear();
    PaceFrame();
    Paced p;
    for (const rec::Call& c : rec::calls) {
      if (c.name == "Sleep") {
        ++p.sleeps;
        p.sleptMs += static_cast<int64_t>(c.args[0]);
      }
      if (c.name == "ReadClockMs") {
        ++p.clockReads;
        EXPECT_EQ(c.args[0], 0.0);
      }
    }
    p.endMs = rec::clockMs;
    return p;
  }
};

// floor(N * 1000 / 60): where frame N of a cycle is due, in ms after the cycle's anchor.
int64_t Due(int64_t n) { return 50 * n / 3; }

TEST_F(PacingTest, FirstFrameAnchorsWithoutWaitingAndSecondWaitsForItsShare) {
  const Paced first = PaceAt(5000);
  EXPECT_EQ(first.sleeps, 0);
  EXPECT_EQ(first.clockReads, 1);  // only the end of the frame is read

  const Paced second = PaceAt(5005);  // 5 ms of work: the share of frame 1 is 16
  EXPECT_EQ(second.sleeps, 1);
  EXPECT_EQ(second.sleptMs, 11);
  EXPECT_EQ(second.clockReads, 2);  // before and after the wait
  EXPECT_EQ(second.endMs, 5016);
}

// With no work at all, every frame of a cycle ends exactly at its due time: the shares follow
// 16, 17, 17 twenty times, frame 3 ends at +50 (not 49), frame 59 at +983, and the next frame 0
// at +1000, where it re-anchors. Checked for anchors small, large and just short of the wrap
// (where double precision is needed: a float could not hold the clock value).
TEST_F(PacingTest, IdleCyclesFollowTheSixtiethGridForAnyAnchor) {
  for (int64_t anchor : {int64_t{1}, int64_t{1000}, int64_t{(1 << 24) + 1}, int64_t{1} << 30,
                         Wrap - 2001, Wrap - 1001}) {
    SCOPED_TRACE(anchor);
    rec::Reset();
    ResetFramePacing();
    PaceAt(anchor);
    for (int cycle = 0; cycle < 2; ++cycle) {
      const int64_t start = anchor + 1000 * cycle;
      for (int64_t n = 1; n <= 60; ++n) {
        const Paced p = Pace();
        ASSERT_EQ(p.endMs, start + Due(n)) << "frame " << n;
        ASSERT_EQ(p.sleptMs, Due(n) - Due(n - 1)) << "frame " << n;
      }
    }
  }
}

TEST_F(PacingTest, Frame59WaitsFor983AndTheNextFrame0For1000ThenReanchors) {
  const int64_t a = 70000;
  PaceAt(a);
  for (int n = 1; n <= 58; ++n) PaceAfter(1);
  const Paced f59 = PaceAt(a + 975);
  EXPECT_EQ(f59.sleptMs, 8);
  EXPECT_EQ(f59.endMs, a + 983);
  const Paced f0 = PaceAt(a + 990);
  EXPECT_EQ(f0.sleptMs, 10);
  EXPECT_EQ(f0.endMs, a + 1000);
  // Anchored anew at the end of that frame 0, frame 1 is due 16 ms later.
  const Paced f1 = PaceAt(a + 1003);
  EXPECT_EQ(f1.sleptMs, 13);
  EXPECT_EQ(f1.endMs, a + 1016);
}

TEST_F(PacingTest, LateFrame0DoesNotWaitAndBecomesTheNewAnchor) {
  const int64_t a = 10000;
  PaceAt(a);
  for (int n = 1; n <= 59; ++n) PaceAfter(0);
  const Paced late = PaceAt(a + 1200);
  EXPECT_EQ(late.sleeps, 0);
  const Paced next = PaceAt(a + 1202);
  EXPECT_EQ(next.sleptMs, 14);  // for the new anchor + 16
  EXPECT_EQ(next.endMs, a + 1216);
}

TEST_F(PacingTest, FrameExactlyAtItsTargetDoesNotSleep) {
  PaceAt(400);
  const Paced p = PaceAt(416);
  EXPECT_EQ(p.sleeps, 0);
  EXPECT_EQ(p.clockReads, 2);
  EXPECT_EQ(PaceAt(417).sleptMs, 16);  // frame 2 is due at +33
}

// A frame 40 ms late is followed by frames of the same cycle that do not sleep until one of
// them is ahead of its due time again; the grid is kept, nothing is made up or carried on.
TEST_F(PacingTest, FramesAfterALateFrameSkipTheirWaitUntilTheGridIsMetAgain) {
  const int64_t a = 2000;
  PaceAt(a);
  for (int n = 1; n <= 4; ++n) PaceAfter(0);  // frame 4 ends at +66
  EXPECT_EQ(rec::clockMs, a + 66);
  EXPECT_EQ(PaceAt(a + 123).sleeps, 0);  // frame 5, due at +83, 40 ms late
  EXPECT_EQ(PaceAfter(5).sleeps, 0);     // frame 6 at +128, due +100
  EXPECT_EQ(PaceAfter(5).sleeps, 0);     // frame 7 at +133, due +116
  const Paced f8 = PaceAfter(0);         // frame 8 at +133, due +133: exactly on time
  EXPECT_EQ(f8.sleeps, 0);
  const Paced f9 = PaceAfter(2);  // frame 9 at +135, due +150
  EXPECT_EQ(f9.sleptMs, 15);
  EXPECT_EQ(f9.endMs, a + 150);
}

// The end of the previous frame read 0 (the clock had just wrapped): that frame 0 acts like the
// very first one, waits nothing, reads the clock once and anchors there.
TEST_F(PacingTest, Frame0AfterAClockReadingOfZeroActsLikeTheFirstFrame) {
  const int64_t a = Wrap - 983;  // frame 59 is due exactly at the wrap, which reads 0
  PaceAt(a);
  for (int n = 1; n <= 59; ++n) PaceAfter(0);
  ASSERT_EQ(rec::clockMs, Wrap);
  const Paced f0 = PaceAt(Wrap + 4);
  EXPECT_EQ(f0.sleeps, 0);
  EXPECT_EQ(f0.clockReads, 1);
  const Paced f1 = PaceAt(Wrap + 6);
  EXPECT_EQ(f1.sleptMs, 14);  // due at the new anchor (4) + 16
}

// Across the 31-bit wrap the waits are those of regular running: the differences of clock
// readings are taken modulo 2^31, so no wait comes out near 2^31 ms.
TEST_F(PacingTest, ClockWrapKeepsTheRegularWaits) {
  for (int64_t anchor : {Wrap - 1, Wrap - 7, Wrap - 500, Wrap - 999, Wrap - 1000}) {
    SCOPED_TRACE(anchor);
    rec::Reset();
    ResetFramePacing();
    PaceAt(anchor);
    for (int64_t n = 1; n <= 120; ++n) {
      const Paced p = PaceAfter(n % 3);  // a little work in most frames
      const int64_t cycle = n / 60;
      const int64_t due = anchor + 1000 * cycle + Due(n % 60);
      ASSERT_EQ(p.endMs, due) << "frame " << n;
      ASSERT_LE(p.sleptMs, 17);
    }
  }
}

// A clock that jumps back (not regular running: a replaced clock source, a resumed machine) is
// met with at most one regular frame's wait, never with a wait of the size of the jump.
TEST_F(PacingTest, ClockGoingBackWaitsNoLongerThanAFrame) {
  PaceAt(900000);
  EXPECT_EQ(PaceAt(300000).sleptMs, 17);
  for (int n = 2; n < 60; ++n) ASSERT_LE(PaceAfter(0).sleptMs, 17);
  EXPECT_LE(PaceAt(1000).sleptMs, 17);  // frame 0, far behind its anchor
}

// Regular running with random work loads, through the wrap: every frame ends no earlier than
// its due time and no wait is longer than 17 ms.
TEST_F(PacingTest, RandomWorkNeverWaitsLongerThan17Ms) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> work(0, 20);
  std::bernoulli_distribution slowFrame(0.02);
  const int64_t first = Wrap - 30000;
  PaceAt(first);
  int64_t anchor = first;
  int frame = 1;
  for (int i = 0; i < 6000; ++i, frame = (frame + 1) % 60) {
    const int64_t before = rec::clockMs;
    const int64_t load = slowFrame(random) ? 45 : work(random);
    const Paced p = PaceAfter(load);
    ASSERT_LE(p.sleptMs, 17);
    const int64_t due = frame == 0 ? anchor + 1000 : anchor + Due(frame);
    ASSERT_EQ(p.endMs, std::max(due, before + load)) << "frame " << i;
    if (frame == 0) anchor = p.endMs;
  }
  EXPECT_GT(rec::clockMs, Wrap);  // the run went through the wrap
}

}  // namespace
