// A private X server for tests that open windows, and ways to look at what it shows.
//
//   testxvfb::Xvfb server;                 // starts Xvfb -displayfd, sets DISPLAY
//   if (!testxvfb::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
//   ASSERT_TRUE(server.Running()) << server.Error();
//   unsigned long w = testxvfb::FindWindowByName("ソラヴェル", 5000);
//   testxvfb::Image img = testxvfb::Grab(w);  // RGB of the window as the server shows it
//   img.At(0, 0)  -> {r, g, b}
//
// The server is 1280x1024x24 with no window manager, so a window's client area is the window
// itself. Grab reads pixels through XGetImage on this process's own connection; each call opens
// and closes a connection so it can run while the program under test owns the screen. Every
// function returns an empty value (0, empty image) when the display cannot be reached.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testxvfb {

class Xvfb {
 public:
  // Starts the server and points DISPLAY at it for this process (and its children). The old
  // DISPLAY comes back when the object goes.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Available();  // an Xvfb binary on PATH
  bool Running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& DisplayName() const { return display_; }  // ":N"
  const std::string& Error() const { return error_; }          // why it is not running

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row-major, top row first, three bytes a pixel
  bool Empty() const { return rgb.empty(); }
  std::array<int, 3> At(int x, int y) const;  // {-1,-1,-1} outside the image
};

// Pixels of a window's inside (0: the root window, the whole screen).
Image Grab(unsigned long window = 0);
// Grabs again every 20 ms until `ready` accepts the picture or timeoutMs passes; returns the
// last picture. A program's frame reaches the server a little after it presents it.
Image GrabUntil(unsigned long window, const std::function<bool(const Image&)>& ready,
                int timeoutMs);

// The first top-level window whose _NET_WM_NAME (or WM_NAME) is `name` (UTF-8), waiting up to
// timeoutMs for it to be mapped. 0 when there is none.
unsigned long FindWindowByName(const std::string& name, int timeoutMs);
std::string WindowName(unsigned long window);                    // UTF-8, "" when unknown
bool WindowSize(unsigned long window, int* width, int* height);  // the inside, in pixels
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool RequestClose(unsigned long window);
// Destroys the window from this client, as xdotool windowclose does.
bool DestroyWindow(unsigned long window);

}  // namespace testxvfb
