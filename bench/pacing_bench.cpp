// Frame rate of the paced loop with the real clock and sleep: PaceFrame under a simulated work
// load, the library's window with clear, text and present, then the program's own loop
// (RunRailway with the generated scene, drawn by the real library on a private Xvfb). Reports
// frames per second, the longest sleep and the frames that ended after their due time. Usage:
// pacing_bench [frames, default 600] [--no-window]
//
// The clock, the sleep and the window-message pass are watched through the linker (--wrap, see
// CMakeLists.txt): the program under measurement is the unchanged one.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "gamelib.h"
#include "pacing.h"
#include "xvfb.h"

// ---- What the loop does with the clock, as seen from the linker ------------------------------

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Watch {
  std::vector<uint32_t> sleeps;      // every Sleep asked for, ms
  int32_t lastClockMs = 0;           // the last ReadClockMs reading: a frame's end in PaceFrame
  std::vector<int32_t> frameEndsMs;  // lastClockMs at each frame's window-message pass
  std::vector<double> frameEndsS;    // steady clock at the same moments
  int pumps = 0;
  int closeAfterPumps = 0;  // the pass at which the window reports itself closed
};
Watch watch;

}  // namespace

extern "C" {
void __real__Z5Sleepj(uint32_t ms);
int32_t __real__Z11ReadClockMsi(int32_t reserved);
int32_t __real__Z18PumpWindowMessagesv();

void __wrap__Z5Sleepj(uint32_t ms) {
  watch.sleeps.push_back(ms);
  __real__Z5Sleepj(ms);
}
int32_t __wrap__Z11ReadClockMsi(int32_t reserved) {
  watch.lastClockMs = __real__Z11ReadClockMsi(reserved);
  return watch.lastClockMs;
}
// The first pass is start-up's; each later one ends a frame. operator new calls are counted
// from the end of the first frame to the last one (the library's own C allocations are not
// seen here).
int32_t __wrap__Z18PumpWindowMessagesv() {
  const int32_t result = __real__Z18PumpWindowMessagesv();
  if (watch.pumps++ > 0) {
    testalloc::Count(watch.pumps <= watch.closeAfterPumps);
    watch.frameEndsMs.push_back(watch.lastClockMs);
    watch.frameEndsS.push_back(
        std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count());
  }
  return watch.pumps > watch.closeAfterPumps ? -1 : result;
}
}

namespace {

// ---- Figures -------------------------------------------------------------------------------

// Replays the schedule over the frame ends (ms, 31-bit clock): frame N of a cycle is due
// floor(N * 1000 / 60) after the end of its frame 0, the next frame 0 1000 ms after it.
// Also counts the frames late by just 1 ms: the clock and the sleep count whole milliseconds, so
// a frame due at t whose wait began part-way into millisecond t - w can read t + 1 at its end.
int LateFrames(const std::vector<int32_t>& ends, int32_t* worstLateMs, int* byOneMs) {
  int late = 0;
  *byOneMs = 0;
  *worstLateMs = 0;
  int64_t anchor = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    const int n = static_cast<int>(i % 60);
    if (i == 0) {
      anchor = ends[0];
      continue;
    }
    const int64_t due = n == 0 ? anchor + 1000 : anchor + 50 * n / 3;
    const int64_t end = ends[i] < anchor ? ends[i] + (int64_t{1} << 31) : ends[i];  // wrap
    if (end > due) {
      ++late;
      *byOneMs += end - due == 1;
      *worstLateMs = std::max(*worstLateMs, static_cast<int32_t>(end - due));
    }
    if (n == 0) anchor = ends[i];
  }
  return late;
}

void Report(const char* name, const std::vector<double>& work) {
  const std::vector<double>& t = watch.frameEndsS;
  if (t.size() < 2) {
    std::printf("%-38s no frames\n", name);
    return;
  }
  const double fps = static_cast<double>(t.size() - 1) / (t.back() - t.front());
  const uint32_t longest =
      watch.sleeps.empty() ? 0 : *std::max_element(watch.sleeps.begin(), watch.sleeps.end());
  int32_t worstLate = 0;
  int byOne = 0;
  const int late = LateFrames(watch.frameEndsMs, &worstLate, &byOne);
  std::vector<double> frames;
  for (size_t i = 1; i < t.size(); ++i) frames.push_back(t[i] - t[i - 1]);
  std::sort(frames.begin(), frames.end());
  std::printf(
      "%-38s frames %4zu  fps %5.2f  longest sleep %2u ms  late %3d (by 1 ms %3d, worst"
      " +%d ms)  frame median %4.1f, 90th %5.1f, longest %5.1f ms",
      name, t.size(), fps, longest, late, byOne, worstLate, frames[frames.size() / 2] * 1000,
      frames[frames.size() * 9 / 10] * 1000, frames.back() * 1000);
  if (!work.empty()) {
    double sum = 0, most = 0;
    for (double w : work) sum += w, most = std::max(most, w);
    std::printf("  work mean %.2f max %.2f ms", sum * 1000 / static_cast<double>(work.size()),
                most * 1000);
  }
  std::printf("\n");
}

void ResetWatch(int closeAfterPumps) {
  watch = Watch{};
  testalloc::Count(false);
  watch.closeAfterPumps = closeAfterPumps;
  watch.sleeps.reserve(100000);
  watch.frameEndsMs.reserve(100000);
  watch.frameEndsS.reserve(100000);
}

void BusyFor(double seconds) {
  const auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
  while (SteadyClock::now() < until) {
  }
}

// PaceFrame alone: each frame busy for a load drawn from a fixed sequence, then paced and
// passed through the (watched) window-message pass as the loop does.
void PacedWithLoad(const char* name, int frames, double minMs, double maxMs, int spikeEvery,
                   double spikeMs) {
  ResetFramePacing();
  ResetWatch(frames + 1);
  watch.pumps = 1;  // no start-up pass here
  uint32_t seed = 12345;
  std::vector<double> work;
  for (int f = 0; f < frames; ++f) {
    seed = seed * 1664525u + 1013904223u;
    double ms = minMs + (maxMs - minMs) * (seed >> 8) / double(1u << 24);
    if (spikeEvery > 0 && f % spikeEvery == spikeEvery - 1) ms = spikeMs;
    BusyFor(ms / 1000);
    work.push_back(ms / 1000);
    PaceFrame();
    __wrap__Z18PumpWindowMessagesv();
  }
  Report(name, work);
}

// The library's own window: clear, the mode's name, present, pace, window messages; the frame
// loop of the program without the scene.
void LibraryWindowLoop(int frames) {
  SetWindowCaption(u"pacing_bench");
  ChangeWindowMode(1);
  SetLogFileOutput(0);
  SetRunWhileInactive(1);
  SetMultiSampling(8, 16);
  ChooseScreenMode(1024, 768, 32, 60);
  if (StartLibrary() != 0) {
    std::printf("library window: could not start the library\n");
    return;
  }
  SetClearColour(0, 0, 130);
  SetDrawTarget(-2);
  SetTextSize(13);
  ResetFramePacing();
  ResetWatch(frames + 1);
  watch.pumps = 1;
  const uint32_t white = MakeColour(255, 255, 255);
  for (int f = 0; f < frames; ++f) {
    ClearFrame();
    DrawFormattedText(0, 0, white, u"%s\n", u"俯瞰");
    PresentFrame();
    PaceFrame();
    if (__wrap__Z18PumpWindowMessagesv() != 0) break;
  }
  Report("library window: clear, text, present", {});
  EndLibrary();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 600;

  PacedWithLoad("PaceFrame, work 1-12 ms", frames, 1, 12, 0, 0);
  PacedWithLoad("PaceFrame, work 1-12 ms, 30 ms/100", frames, 1, 12, 100, 30);

  if (argc > 2 && std::string(argv[2]) == "--no-window") return 0;

  if (!testxvfb::Xvfb::Available()) {
    std::printf("library window, RunRailway: skipped, no Xvfb\n");
    return 0;
  }
  testxvfb::Xvfb server;  // points DISPLAY at itself
  if (!server.Running()) {
    std::printf("library window, RunRailway: skipped, %s\n", server.Error().c_str());
    return 0;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (chdir(RAILWAY_RUN_DIR) != 0) {
    std::printf("RunRailway: skipped, no run folder %s\n", RAILWAY_RUN_DIR);
    return 0;
  }
  LibraryWindowLoop(frames);

  // The whole program: start-up, `frames` frames of the bird's-eye view, then the window closes.
  ResetWatch(frames);
  const long newsBefore = testalloc::Allocations();
  char commandLine[] = "";
  const int32_t result = RunRailway(nullptr, nullptr, commandLine, 1);
  Report("RunRailway on Xvfb (bird's-eye)", {});
  std::printf("RunRailway result %d, operator new calls during its frames: %ld\n", result,
              testalloc::Allocations() - newsBefore);
  return 0;
}
