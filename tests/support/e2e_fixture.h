// The GoogleTest fixture of the end-to-end tests: one Xvfb per test program, a scratch folder
// per test, the real program started fresh in each test and killed in TearDown if it is still
// running, and keys held through xdotool released again whatever happens. Header-only.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_program.h"
#include "picture_analysis.h"
#include "test_paths.h"
#include "xvfb.h"

namespace e2e {

inline constexpr char kCaption[] = "ソラヴェル";
inline constexpr std::array<int, 3> kClearColour = {0, 0, 130};
// The mode's name is written at the top-left corner in the default font, size 13.
inline constexpr Rect kNameRect{0, 0, 60, 16};

// Generous: the program loads and builds its whole scene before the first frame, and the
// sanitizer build on a busy machine is many times slower than the normal one.
inline constexpr int kStartMs = 60000;
inline constexpr int kReactMs = 15000;
// For what takes many frames, such as a dozen speed steps six frames apart: at 60 frames a
// second a second or two, many times that when a loaded machine runs the program slowly.
inline constexpr int kSlowMs = 90000;

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` every 10 ms for up to timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(10);
  }
  return true;
}

// Presses a key for about `ms`. Nothing can end the test between press and release.
inline void HoldFor(const std::string& key, int ms) {
  KeyDown(key);
  SleepMs(ms);
  KeyUp(key);
}

// The bird's-eye view looks almost straight down on the ground, which fills the picture.
inline bool LooksDown(const testxvfb::Image& img) {
  return !img.Empty() && FractionNear(img, kWholeWindow, kClearColour, 2) < 0.02;
}

class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testxvfb::Xvfb::Available()) server_ = std::make_unique<testxvfb::Xvfb>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!testxvfb::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
    if (!XdotoolAvailable()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(server_ && server_->Running()) << (server_ ? server_->Error() : "no server");
    ASSERT_EQ(access(testpaths::Binary(), X_OK), 0) << "no program at " << testpaths::Binary();
    ASSERT_FALSE(scratch_.Path().empty()) << "no scratch folder";
  }

  void TearDown() override {
    for (const std::string& key : held_) KeyUp(key);
    held_.clear();
    for (auto& p : programs_) {
      if (p->Running() && HasFailure()) {
        std::cerr << "program output:\n" << p->Log() << "\n";
      }
    }
    programs_.clear();  // kills what still runs
    // The next test of this program looks its window up by name: let the server drop ours.
    WaitUntil([] { return testxvfb::FindWindowByName(kCaption, 0) == 0; }, 5000);
  }

  // Starts a copy of the program in `workingDir` (the build's run folder by default).
  Program& Launch(const std::string& workingDir = testpaths::RunDir(),
                  const std::string& name = "program") {
    LaunchOptions options;
    options.scratch = scratch_.Path();
    options.workingDir = workingDir;
    options.lockDir = scratch_.File("runtime");  // shared by every copy of this test
    options.audioFile = scratch_.File(name + ".raw");
    options.logName = name + ".log";
    programs_.push_back(std::make_unique<Program>(options));
    return *programs_.back();
  }

  // The program's window once it is shown; 0 (with a failure recorded) when none appears or
  // the program ends first.
  unsigned long WaitForWindow(Program& p) {
    unsigned long window = 0;
    WaitUntil(
        [&] {
          window = testxvfb::FindWindowByName(kCaption, 0);
          return window != 0 || !p.Running();
        },
        kStartMs);
    EXPECT_NE(window, 0u) << "no window; the program " << (p.Running() ? "still runs" : "has ended")
                          << "; its output:\n"
                          << p.Log();
    return window;
  }

  // The window with its frames running (something other than black shown) and input pointed
  // at it.
  unsigned long WaitForFrames(Program& p) {
    const unsigned long window = WaitForWindow(p);
    if (!window) return 0;
    const testxvfb::Image first = testxvfb::GrabUntil(
        window, [](const testxvfb::Image& img) { return Drawn(img); }, kStartMs);
    EXPECT_TRUE(Drawn(first)) << "no frame shown";
    EXPECT_TRUE(FocusAndPoint(window));
    return window;
  }
  static bool Drawn(const testxvfb::Image& img) {
    return !img.Empty() && FractionNear(img, kWholeWindow, {0, 0, 0}, 0) < 0.5;
  }

  // Holds a key down until `done` holds for the program's window (or timeoutMs passes), then
  // lets it go. The key is released in TearDown too, should an assertion end the test early.
  bool HoldUntil(const std::string& key, const std::function<bool()>& done,
                 int timeoutMs = kReactMs) {
    held_.push_back(key);
    KeyDown(key);
    const bool ok = WaitUntil(done, timeoutMs);
    KeyUp(key);
    held_.pop_back();
    return ok;
  }
  // Holds Escape until the program ends; its exit code (kStillRunning when it does not end).
  int EndWithEscape(Program& p) {
    int code = kStillRunning;
    HoldUntil("Escape", [&] { return (code = p.WaitForExit(0)) != kStillRunning; });
    return code;
  }

  // With E2E_PICTURES set to a folder, keeps the picture there as <test>.<name>.ppm, for
  // seeing what a test saw.
  static void Keep(const testxvfb::Image& img, const std::string& name) {
    const char* folder = std::getenv("E2E_PICTURES");
    if (!folder || !*folder) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    SavePicture(img, std::string(folder) + "/" + info->test_suite_name() + "." + info->name() +
                         "." + name + ".ppm");
  }

  // Grabs until `ready` holds; the last picture either way.
  static testxvfb::Image GrabWhen(unsigned long window,
                                  const std::function<bool(const testxvfb::Image&)>& ready,
                                  int timeoutMs = kReactMs) {
    return testxvfb::GrabUntil(window, ready, timeoutMs);
  }

  static inline std::unique_ptr<testxvfb::Xvfb> server_;
  Scratch scratch_;
  std::vector<std::unique_ptr<Program>> programs_;
  std::vector<std::string> held_;
};

}  // namespace e2e
