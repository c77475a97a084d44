// A private X server for tests that open windows, and ways to look at what it shows.
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Starts a private Xvfb server for the tests and inspects or drives its windows through
// short-lived Xlib connections. The constructor launches the server, learns the display number
// over a pipe and stores it in DISPLAY. The free functions find their server through that variable
// alone, so an Xvfb object has to be running before they are called and for as long as they are
// used. Each connection swaps the process-wide X error handler while it is open, so nothing here
// keeps X state between calls.
extern char** environ;

namespace testxvfb {
namespace {

// Xlib calls exit() on a lost connection and prints on protocol errors; a test only wants an
// empty answer, so errors (a window that went away mid-query) are swallowed.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The handler is process-wide: the previous one (the library's, in a test that runs it
// in-process) comes back when the connection closes.
struct Connection {
  // Null when the display could not be opened; callers check it before any Xlib call.
  Display* display = nullptr;
  XErrorHandler previous = nullptr;
  Connection() {
    previous = XSetErrorHandler(IgnoreXError);
    display = XOpenDisplay(nullptr);
  }
  ~Connection() {
    // XCloseDisplay syncs with the server, so late protocol errors arrive here and must still meet
    // the ignoring handler. That is why the previous one returns only afterwards.
    if (display) XCloseDisplay(display);
    XSetErrorHandler(previous);
  }
  // A copy would close the same display twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

// Tries each PATH entry in turn and returns the first executable match, or an empty string. With
// "/usr/bin:/bin" the first entry ends at 8, the second runs from 9 to 13, and start = 14 then
// ends the loop.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME when that is absent, empty or of
// another type.
std::string ReadName(Display* d, Window w) {
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length counts 32-bit units, so up to 16384 bytes are read. With format 8, count is in
  // bytes.
  if (XGetWindowProperty(d, w, netName, 0, 4096, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == utf8 && format == 8) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (!name.empty()) return name;
  char* plain = nullptr;
  if (XFetchName(d, w, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

// IsViewable requires the ancestors to be mapped too; a window that has vanished counts as not
// shown.
bool IsShown(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

}  // namespace

Xvfb::Xvfb() {
  const std::string binary = FindOnPath("Xvfb");
  if (binary.empty()) {
    error_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  // The write end reaches the server as fd 9 (dup2 in the child clears close-on-exec).
  constexpr int kChildFd = 9;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kChildFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string fdText = std::to_string(kChildFd);
  std::vector<std::string> args = {binary,         "-displayfd", fdText, "-screen", "0",
                                   "1280x1024x24", "-nolisten",  "tcp",  "-noreset"};
  std::vector<char*> argv;
  // The pointers refer into the strings of args, which must stay alive and unchanged until the
  // spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // A write end that already is fd 9 counts as a failed start, because dup2 of a descriptor onto
  // itself does not clear close-on-exec.
  const int spawned = fds[1] == kChildFd ? -1
                                         : posix_spawn(&pid, binary.c_str(), &actions, nullptr,
                                                       argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that dies early gives end of file on the read end
  // instead of a wait until the deadline.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    error_ = "could not start Xvfb";
    return;
  }
  pid_ = pid;

  // The server writes its display number and a newline once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, so reading goes on until the newline, end of file or the 20
  // second deadline.
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the remaining time is computed
    // afresh.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not report a display";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // The child is already reaped, so the destructor must not signal this pid.
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
  // The old value is copied before setenv replaces it; the flag tells an unset DISPLAY from an
  // empty one.
  if (const char* old = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    oldDisplay_ = old;
  }
  setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // A server that ignores SIGTERM for two seconds is killed outright.
    for (int i = 0; i < 200; ++i) {
      // WNOHANG returns 0 while the server still runs, giving 200 checks 10 ms apart.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  // display_ stays empty when the start failed, and DISPLAY was then never changed.
  if (!display_.empty()) {
    if (hadDisplay_) {
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
}

bool Xvfb::Available() { return !FindOnPath("Xvfb").empty(); }

std::array<int, 3> Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
  // In an image 4 wide, pixel (2, 1) starts at (1 * 4 + 2) * 3 = 18.
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Image Grab(unsigned long window) {
  Image out;
  Connection c;
  if (!c.display) return out;
  Window w = window ? window : DefaultRootWindow(c.display);
  XWindowAttributes a;
  if (!XGetWindowAttributes(c.display, w, &a)) return out;
  // XGetImage fails for a window that is not viewable; the ignoring handler turns that into a null
  // image and so an empty result.
  XImage* img = XGetImage(c.display, w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.width = a.width;
  out.height = a.height;
  out.rgb.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 3);
  // Channel positions from the visual's masks, so 24- and 32-bit layouts both decode.
  auto shiftOf = [](unsigned long mask) {
    // Counts the zero bits below the mask: 0xff00 gives 8, and an empty mask gives 0.
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shiftOf(img->red_mask), gs = shiftOf(img->green_mask),
            bs = shiftOf(img->blue_mask);
  size_t i = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      out.rgb[i++] = static_cast<uint8_t>((p & img->red_mask) >> rs);
      out.rgb[i++] = static_cast<uint8_t>((p & img->green_mask) >> gs);
      out.rgb[i++] = static_cast<uint8_t>((p & img->blue_mask) >> bs);
    }
  }
  XDestroyImage(img);
  return out;
}

// Grabs at least once, even with a zero timeout. The predicate never sees an empty image, and the
// picture returned after a timeout may be one it refused.
Image GrabUntil(unsigned long window, const std::function<bool(const Image&)>& ready,
                int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Image img = Grab(window);
  while ((img.Empty() || !ready(img)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    img = Grab(window);
  }
  return img;
}

unsigned long FindWindowByName(const std::string& name, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    {
      // The inner scope closes the connection before the sleep, so none is held while waiting.
      Connection c;
      if (c.display) {
        Window root = DefaultRootWindow(c.display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        unsigned long found = 0;
        // Only direct children of the root are searched.
        if (XQueryTree(c.display, root, &root, &parent, &children, &count)) {
          for (unsigned int i = 0; i < count && !found; ++i) {
            if (IsShown(c.display, children[i]) && ReadName(c.display, children[i]) == name) {
              found = children[i];
            }
          }
          if (children) XFree(children);
        }
        if (found) return found;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

std::string WindowName(unsigned long window) {
  Connection c;
  return c.display ? ReadName(c.display, window) : std::string();
}

bool WindowSize(unsigned long window, int* width, int* height) {
  Connection c;
  XWindowAttributes a;
  // The outputs are written only on success, and either pointer may be null.
  if (!c.display || !XGetWindowAttributes(c.display, window, &a)) return false;
  if (width) *width = a.width;
  if (height) *height = a.height;
  return true;
}

bool RequestClose(unsigned long window) {
  Connection c;
  if (!c.display) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(c.display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  const bool sent = XSendEvent(c.display, window, False, NoEventMask, &e) != 0;
  // Waits until the server has processed the request before the connection closes.
  XSync(c.display, False);
  return sent;
}

bool DestroyWindow(unsigned long window) {
  Connection c;
  if (!c.display) return false;
  XDestroyWindow(c.display, window);
  XSync(c.display, False);
  // True means the request was sent and processed, not that the window existed.
  return true;
}

}  // namespace testxvfb
