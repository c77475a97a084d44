// The window's X11 side that SDL leaves out: a window destroyed by another client.
#pragma once

union SDL_Event;
struct SDL_Window;

namespace gamelib {

// After the window is made: let X events through as SDL_SYSWMEVENT and keep X errors about the
// window from ending the process. Nothing on other video drivers.
void X11GuardStart(SDL_Window* window);
void X11GuardFlush();  // after the window is destroyed, before SDL_Quit
void X11GuardStop();   // after SDL_Quit: the previous X error handler again
// Whether the event says the window has been destroyed by another client.
bool IsForeignDestroy(const SDL_Event& event);

}  // namespace gamelib
