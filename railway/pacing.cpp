// Frame pacing: 60-frame cycles anchored at the end of each cycle's frame 0, frame N due
// floor(N * 1000 / 60) ms after the anchor, the next frame 0 due 1000 ms after it.
#include "pacing.h"

#include <cstdint>

#include "gamelib.h"

namespace {

// The pacing's own state; the clock values are ReadClockMs readings (31 bits, ms).
struct FramePacing {
  int32_t CycleFrame = 0;     // frame within the cycle, 0..59
  int32_t CycleStart = 0;     // clock at the end of this cycle's frame 0, after its wait
  int32_t LastFrameTime = 0;  // clock at the end of the previous frame; 0 before the first
};

FramePacing pacing;

constexpr int32_t FramesPerCycle = 60;
constexpr double MsPerFrame = 16.666666666666668;  // the double nearest 1000 / 60
constexpr int64_t ClockModulus = int64_t{1} << 31;
// The longest share of a cycle (17 ms). In regular running no wait is longer; a clock that
// jumps back (or a sleep cut short) must not stall the loop for longer than a frame either.
constexpr int32_t LongestWait = 17;

// later - earlier on the 31-bit clock, taken modulo 2^31 and read as a signed difference in
// [-2^30, 2^30), so readings on both sides of the wrap give the time between them.
int32_t ClockDifference(int64_t later, int64_t earlier) {
  int64_t d = (later - earlier) % ClockModulus;
  if (d < 0) d += ClockModulus;
  if (d >= ClockModulus / 2) d -= ClockModulus;
  return static_cast<int32_t>(d);
}

}  // namespace

void PaceFrame() {
  const int32_t n = pacing.CycleFrame;
  int32_t wait = 0;
  if (n == 0) {
    // The very first frame (and any frame 0 after a clock reading of 0) anchors at once.
    if (pacing.LastFrameTime != 0) {
      const int32_t now = ReadClockMs(0);
      wait = ClockDifference(int64_t{pacing.CycleStart} + 1000, now);
    }
  } else {
    const int32_t now = ReadClockMs(0);
    // In double: clock values reach 2^31, beyond a float's significand. Held in 64 bits since
    // a target near the wrap may pass 2^31 - 1.
    const auto target = static_cast<int64_t>(static_cast<double>(n) * MsPerFrame +
                                             static_cast<double>(pacing.CycleStart));
    wait = ClockDifference(target, now);
  }
  if (wait > LongestWait) wait = LongestWait;
  if (wait > 0) Sleep(static_cast<uint32_t>(wait));
  const int32_t end = ReadClockMs(0);
  if (n == 0) pacing.CycleStart = end;
  pacing.LastFrameTime = end;
  pacing.CycleFrame = (n + 1) % FramesPerCycle;
}

void ResetFramePacing() { pacing = FramePacing{}; }
