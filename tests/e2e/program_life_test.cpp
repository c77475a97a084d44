// The program's life as a user sees it, on its own X server: the window it opens, the colour it
// clears to, the ways it ends and its exit codes, and the refusal of a second running copy.
#include <signal.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using ProgramLife = ProgramTest;

// An exit code of -1 reaches the parent as 255.
constexpr int kRefused = 255;

TEST_F(ProgramLife, OpensOneWindowWithItsCaptionAndClientArea) {
  Program& p = Launch();
  const unsigned long window = WaitForWindow(p);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(testxvfb::WindowName(window), kCaption);
  int width = 0, height = 0;
  ASSERT_TRUE(testxvfb::WindowSize(window, &width, &height));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_TRUE(p.Running());
}

TEST_F(ProgramLife, ClearsThePictureToDarkBlue) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  // The fixed view looks level, so everything above the horizon is the clear colour; below the
  // name, well above the horizon, nothing of the scene stands that high.
  const Rect sky{0, 40, 1024, 200};
  testxvfb::Image img;
  HoldUntil("F1", [&] {
    img = testxvfb::Grab(window);
    return FractionNear(img, sky, kClearColour, 2) > 0.9;
  });
  EXPECT_GT(FractionNear(img, sky, kClearColour, 2), 0.9)
      << "the top of the picture is " << img.At(512, 100)[0] << ", " << img.At(512, 100)[1] << ", "
      << img.At(512, 100)[2];
}

TEST_F(ProgramLife, EscapeEndsItWithZero) {
  Program& p = Launch();
  ASSERT_NE(WaitForFrames(p), 0u);
  EXPECT_EQ(EndWithEscape(p), 0) << p.Log();
}

TEST_F(ProgramLife, ClosingTheWindowEndsItWithZero) {
  Program& p = Launch();
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  // What a window manager's close button sends: WM_DELETE_WINDOW, the window left to the
  // program to destroy.
  ASSERT_TRUE(testxvfb::RequestClose(window));
  EXPECT_EQ(p.WaitForExit(kReactMs), 0) << p.Log();
  EXPECT_EQ(testxvfb::FindWindowByName(kCaption, 0), 0u);
}

TEST_F(ProgramLife, InterruptAndTerminateEndItLikeClosingTheWindow) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    Program& p = Launch(testpaths::RunDir(), signal == SIGINT ? "int" : "term");
    ASSERT_NE(WaitForFrames(p), 0u);
    p.Signal(signal);
    EXPECT_EQ(p.WaitForExit(kReactMs), 0) << p.Log();
    WaitUntil([] { return testxvfb::FindWindowByName(kCaption, 0) == 0; }, 5000);
  }
}

TEST_F(ProgramLife, SecondCopyEndsAtOnceWithMinusOneWhileTheFirstRunsOn) {
  Program& first = Launch(testpaths::RunDir(), "first");
  const unsigned long window = WaitForFrames(first);
  ASSERT_NE(window, 0u);

  Program& second = Launch(testpaths::RunDir(), "second");
  EXPECT_EQ(second.WaitForExit(kReactMs), kRefused) << second.Log();

  // The first copy is undisturbed: same window, still answering the keyboard.
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(testxvfb::FindWindowByName(kCaption, 0), window);
  EXPECT_EQ(testxvfb::WindowName(window), kCaption);
  EXPECT_EQ(EndWithEscape(first), 0) << first.Log();
}

TEST_F(ProgramLife, CopyStartedAfterAKilledOneRunsNormally) {
  Program& killed = Launch(testpaths::RunDir(), "killed");
  ASSERT_NE(WaitForFrames(killed), 0u);
  killed.KillNow();  // SIGKILL: nothing of the program's own tear-down runs
  ASSERT_EQ(killed.WaitForExit(0), 1000 + SIGKILL);
  WaitUntil([] { return testxvfb::FindWindowByName(kCaption, 0) == 0; }, 5000);

  Program& next = Launch(testpaths::RunDir(), "next");
  const unsigned long window = WaitForFrames(next);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(next.Running());
  EXPECT_EQ(EndWithEscape(next), 0) << next.Log();
}

TEST_F(ProgramLife, RunsWithoutItsDataFoldersAndShowsOnlyTheClearColour) {
  // Every model and sound missing: nothing is drawn or heard, and the program runs on.
  Program& p = Launch(scratch_.Path(), "nodata");
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  const Rect belowName{0, 20, 1024, 768};
  const testxvfb::Image img = GrabWhen(window, [&](const testxvfb::Image& i) {
    return FractionNear(i, belowName, kClearColour, 2) == 1.0;
  });
  EXPECT_EQ(FractionNear(img, belowName, kClearColour, 2), 1.0);
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(EndWithEscape(p), 0) << p.Log();
}

}  // namespace
}  // namespace e2e
