// The window's X11 side that SDL leaves out: noticing the window being destroyed by another
// client (xdotool windowclose, xkill -id), and not dying of the errors that the requests still
// made on it then cause. Kept apart because Xlib's macros clash with the rest of the window code.
#include "window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace gamelib {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

XErrorHandler g_previous = nullptr;
bool g_installed = false;
bool g_gone = false;
Window g_xwindow = 0;
Display* g_display = nullptr;  // SDL's connection, open until SDL_Quit

// Xlib's default handler ends the process. Requests on our own window (a frame presented, or the
// window destroyed at the end, after another client destroyed it) are expected to fail then.
int OnXError(Display* display, XErrorEvent* error) {
  const bool ours = error->resourceid == g_xwindow;
  if (ours || (g_gone && (error->error_code == BadWindow || error->error_code == BadDrawable))) {
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

bool X11Window(SDL_Window* window, Window* out, Display** display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  *out = info.info.x11.window;
  *display = info.info.x11.display;
  return true;
}

}  // namespace

void X11GuardStart(SDL_Window* window) {
  g_gone = false;
  if (!X11Window(window, &g_xwindow, &g_display)) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  g_previous = XSetErrorHandler(OnXError);
  g_installed = true;
}

void X11GuardFlush() {
  // SDL puts Xlib's default handler back before it closes its connection, and the errors of the
  // last requests arrive only then: take them in now, while ours is in place.
  if (g_installed && g_display) XSync(g_display, False);
}

void X11GuardStop() {
  if (g_installed) XSetErrorHandler(g_previous);
  g_installed = false;
  g_previous = nullptr;
  g_xwindow = 0;
  g_display = nullptr;
  g_gone = false;
}

bool IsForeignDestroy(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || !g_xwindow) return false;
  if (event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == g_xwindow) g_gone = true;
  return g_gone;
}

#else

void X11GuardStart(SDL_Window*) {}
void X11GuardFlush() {}
void X11GuardStop() {}
bool IsForeignDestroy(const SDL_Event&) { return false; }

#endif

}  // namespace gamelib
