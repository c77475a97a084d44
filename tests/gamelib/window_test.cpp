// The library's window and life cycle on a private Xvfb: caption, client area, the cleared
// picture, closing by the window manager and by signals, restarting, and starting without a
// display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gamelib.h"
#include "library_on_xvfb.h"
#include "xvfb.h"

namespace {

using testxvfb::Image;
using testxvfb::Near;

class WindowTest : public testxvfb::LibraryOnXvfb {};

// Pumps until the library reports the window closed, for up to five seconds.
bool PumpUntilClosed() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PumpWindowMessages() != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool AllClear(const Image& img) {
  for (auto [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {512, 384}}) {
    if (!Near(img.At(x, y), 0, 0, 130)) return false;
  }
  return true;
}

TEST_F(WindowTest, OpensWithCaptionAndClientArea) {
  EXPECT_EQ(testxvfb::WindowName(window_), "ソラヴェル");
  int w = 0, h = 0;
  ASSERT_TRUE(testxvfb::WindowSize(window_, &w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(PumpWindowMessages(), 0);
}

TEST_F(WindowTest, ClearedPictureIsTheClearColourEverywhere) {
  ASSERT_EQ(ClearFrame(), 0);
  const Image img = PresentAndGrab(AllClear);
  ASSERT_EQ(img.width, 1024);
  EXPECT_TRUE(AllClear(img)) << "centre pixel " << img.At(512, 384)[0] << "," << img.At(512, 384)[1]
                             << "," << img.At(512, 384)[2];
  // A later clear colour is used by the next clear.
  SetClearColour(200, 10, 0);
  ClearFrame();
  const Image red = PresentAndGrab([](const Image& i) { return Near(i.At(5, 5), 200, 10, 0); });
  EXPECT_TRUE(Near(red.At(5, 5), 200, 10, 0));
}

TEST_F(WindowTest, ClearCoversTheWholeScreenEvenWhileRestricted) {
  SetClearColour(255, 255, 255);
  ClearFrame();
  ASSERT_EQ(RestrictDrawing(0, 0, 1024, 384), 0);
  SetClearColour(0, 0, 130);
  ClearFrame();
  const Image img = PresentAndGrab(AllClear);
  EXPECT_TRUE(AllClear(img));
  EXPECT_EQ(RestrictDrawing(10, 10, 10, 20), -1) << "an empty rectangle is refused";
}

TEST_F(WindowTest, CaptionCanChangeWhileRunning) {
  ASSERT_EQ(SetWindowCaption(u"俯瞰 view"), 0);
  PumpWindowMessages();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (testxvfb::WindowName(window_) != "俯瞰 view" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(testxvfb::WindowName(window_), "俯瞰 view");
}

TEST_F(WindowTest, ClosingTheWindowEndsPumping) {
  ASSERT_EQ(PumpWindowMessages(), 0);
  ASSERT_TRUE(testxvfb::RequestClose(window_));
  EXPECT_TRUE(PumpUntilClosed());
  EXPECT_NE(PumpWindowMessages(), 0) << "stays closed";
}

// Another client destroying the window (xdotool windowclose does) also counts as closing.
TEST_F(WindowTest, WindowDestroyedFromOutsideEndsPumping) {
  ASSERT_EQ(PumpWindowMessages(), 0);
  ASSERT_TRUE(testxvfb::DestroyWindow(window_));
  bool closed = false;
  for (int frame = 0; frame < 250 && !closed; ++frame) {
    ClearFrame();
    PresentFrame();  // drawing into the vanished window must not end the process
    closed = PumpWindowMessages() != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(closed);
}

TEST_F(WindowTest, SigtermAndSigintCountAsClosing) {
  for (int sig : {SIGTERM, SIGINT}) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    raise(sig);
    EXPECT_NE(PumpWindowMessages(), 0) << "signal " << sig;
    // Start afresh for the next signal: a new run is not closed.
    EndLibrary();
    testxvfb::ConfigureLikeTheProgram();
    ASSERT_EQ(StartLibrary(), 0);
  }
}

TEST_F(WindowTest, RestartsAfterEnd) {
  ASSERT_EQ(EndLibrary(), 0);
  EXPECT_EQ(ClearFrame(), -1) << "nothing is drawn once ended";
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(PumpWindowMessages(), -1);
  for (int run = 0; run < 2; ++run) {
    testxvfb::ConfigureLikeTheProgram();
    ASSERT_EQ(StartLibrary(), 0) << "run " << run;
    SetClearColour(0, 0, 130);
    SetDrawTarget(-2);
    window_ = testxvfb::FindWindowByName(testxvfb::kCaption, 5000);
    ASSERT_NE(window_, 0u);
    EXPECT_EQ(PumpWindowMessages(), 0);
    ClearFrame();
    EXPECT_TRUE(AllClear(PresentAndGrab(AllClear)));
    if (run == 0) {
      ASSERT_EQ(EndLibrary(), 0);
    }
  }
}

TEST_F(WindowTest, StartAndScreenModeAreRefusedWhileRunning) {
  EXPECT_EQ(StartLibrary(), -1);
  EXPECT_EQ(ChooseScreenMode(800, 600, 32, 60), -1);
  int w = 0, h = 0;
  ASSERT_TRUE(testxvfb::WindowSize(window_, &w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

// Without any display the start fails cleanly, and the library can be started later.
TEST(WindowWithoutDisplay, StartFailsAndLaterStartWorks) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", ":65000", 1);  // no server there
  testxvfb::ConfigureLikeTheProgram();
  EXPECT_EQ(StartLibrary(), -1);
  EXPECT_EQ(ClearFrame(), -1);
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(PumpWindowMessages(), -1);
  if (old) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  if (!testxvfb::Xvfb::Available()) {
    GTEST_SKIP() << "Xvfb is not installed";
  }
  testxvfb::Xvfb server;
  ASSERT_TRUE(server.Running()) << server.Error();
  ASSERT_EQ(StartLibrary(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(EndLibrary(), 0);
}

}  // namespace
