// A GoogleTest fixture for tests of the real library that need its window: one Xvfb per test
// program, the library configured as the railway configures it, started in SetUp and ended in
// TearDown. Header-only, for test programs that link gamelib.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "gamelib.h"
#include "xvfb.h"

namespace testxvfb {

inline constexpr char kCaption[] = "ソラヴェル";

// The program's own settings before StartLibrary.
inline void ConfigureLikeTheProgram() {
  SetWindowCaption(u"ソラヴェル");
  ChangeWindowMode(1);
  SetLogFileOutput(0);
  SetRunWhileInactive(1);
  SetThreadSafeDevice(1);
  SetMultiSampling(8, 16);
  ChooseScreenMode(1024, 768, 32, 60);
}

inline bool Near(const std::array<int, 3>& got, int r, int g, int b, int tolerance = 2) {
  return std::abs(got[0] - r) <= tolerance && std::abs(got[1] - g) <= tolerance &&
         std::abs(got[2] - b) <= tolerance;
}

class LibraryOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Xvfb::Available()) server_ = std::make_unique<Xvfb>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!Xvfb::Available()) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_TRUE(server_ && server_->Running()) << (server_ ? server_->Error() : "no server");
    ConfigureLikeTheProgram();
    ASSERT_EQ(StartLibrary(), 0);
    started_ = true;
    SetClearColour(0, 0, 130);
    SetDrawTarget(-2);
    window_ = FindWindowByName(kCaption, 5000);
    ASSERT_NE(window_, 0u) << "the library's window did not appear";
  }
  void TearDown() override {
    if (started_) EndLibrary();
    started_ = false;
  }

  // Presents and grabs the window until `ready` holds (or 3 s pass).
  Image PresentAndGrab(const std::function<bool(const Image&)>& ready) {
    PresentFrame();
    return GrabUntil(window_, ready, 3000);
  }

  static inline std::unique_ptr<Xvfb> server_;
  unsigned long window_ = 0;
  bool started_ = false;
};

}  // namespace testxvfb
