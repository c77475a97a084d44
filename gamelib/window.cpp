// Window and library life: the settings recorded before the start, the SDL window with its
// OpenGL 3.3 core context, the start and end of every service, and the window's messages.
#include <SDL.h>
#include <signal.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

#include <cstdio>
#include <string>

#include "gamelib.h"
#include "internal.h"
#include "render_gl.h"
#include "window_x11.h"

namespace {

struct Settings {
  std::string caption = "gamelib";
  bool secondCopyAllowed = true;
  int32_t samples = 0;
  int32_t width = 1024;
  int32_t height = 768;
  bool cursorVisible = true;
};

Settings g_settings;
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
bool g_lockHeld = false;
bool g_renderStarted = false;
bool g_servicesStarted = false;  // input and audio
bool g_closed = false;

// SIGINT and SIGTERM close the window: the flag is read by PumpWindowMessages.
volatile sig_atomic_t g_signalled = 0;
struct sigaction g_oldInt;
struct sigaction g_oldTerm;
bool g_handlersInstalled = false;

void OnSignal(int) { g_signalled = 1; }

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &g_oldInt);
  sigaction(SIGTERM, &sa, &g_oldTerm);
  g_handlersInstalled = true;
}

void RestoreSignalHandlers() {
  if (!g_handlersInstalled) return;
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  g_handlersInstalled = false;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa's driver keeps a few allocations until it is unloaded at SDL_Quit; once unmapped,
// LeakSanitizer can no longer name the module and its suppressions stop matching. Under the
// sanitizer the driver therefore stays mapped for the life of the process.
void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/")) {
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
#else
void PinGlDriver() {}
#endif

// Undoes whatever part of StartLibrary succeeded; with releaseHandles also frees every model
// (EndLibrary). A failed start keeps the models loaded before it.
void TearDown(bool releaseHandles) {
  if (g_servicesStarted) gamelib::AudioStop();
  // Model GPU copies are freed while their context is still current.
  if (releaseHandles) gamelib::ModelsReset();
  if (g_context) {
    gamelib::TextStop();
    if (g_renderStarted) gamelib::RenderStop();
    g_renderStarted = false;
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
  }
  if (g_window) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    gamelib::X11GuardFlush();
  }
  if (g_servicesStarted) gamelib::InputStop();
  g_servicesStarted = false;
  if (g_lockHeld) {
    gamelib::ReleaseSingleInstanceLock();
    g_lockHeld = false;
  }
  RestoreSignalHandlers();
  SDL_Quit();
  gamelib::X11GuardStop();
}

}  // namespace

namespace gamelib {
SDL_Window* MainWindow() { return g_context ? g_window : nullptr; }
}  // namespace gamelib

int32_t SetWindowCaption(const char16_t* caption) {
  g_settings.caption = gamelib::Utf16ToUtf8(caption);
  if (g_window) SDL_SetWindowTitle(g_window, g_settings.caption.c_str());
  return 0;
}

int32_t ChangeWindowMode(int32_t windowed) { return windowed ? 0 : -1; }

// This library never writes a log file, so there is nothing to switch.
int32_t SetLogFileOutput(int32_t) { return 0; }

// PumpWindowMessages only ever polls, so the frames run at full pace whether or not the window
// is active; nothing to record.
int32_t SetRunWhileInactive(int32_t) { return 0; }

int32_t SetSecondCopyAllowed(int32_t allowed) {
  g_settings.secondCopyAllowed = allowed != 0;
  return 0;
}

// The GL context is used from the one thread that started the library.
int32_t SetThreadSafeDevice(int32_t) { return 0; }

int32_t SetMultiSampling(int32_t samples, int32_t) {
  g_settings.samples = samples < 0 ? 0 : samples;
  return 0;
}

// Recorded for the next start; the frame target is sized once, so a running window keeps its
// size (-1).
int32_t ChooseScreenMode(int32_t width, int32_t height, int32_t, int32_t) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || g_window) return -1;
  g_settings.width = width;
  g_settings.height = height;
  return 0;
}

int32_t StartLibrary() {
  if (g_window) return -1;  // already started
  if (!g_settings.secondCopyAllowed) {
    if (!gamelib::AcquireSingleInstanceLock()) return -1;
    g_lockHeld = true;
  }
  // Our own handlers turn SIGINT/SIGTERM into a closed window; SDL's would race with them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Joypad buttons must reach us while the window is in the background.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) !=
      0) {
    std::fprintf(stderr, "gamelib: SDL_Init failed: %s\n", SDL_GetError());
    TearDown(false);
    return -1;
  }
  // Without a display SDL falls back to drivers that draw where nobody sees; a user would get
  // a program running without a window, so that counts as no window unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "gamelib: no display to open the window on\n");
    TearDown(false);
    return -1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A multisampled scene is drawn into a framebuffer object and resolved into the window, so
  // the window needs no samples; its depth buffer serves a scene drawn without samples.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // A display without a visual that has depth still gets a window; the renderer then draws
  // into a framebuffer object of its own.
  for (const int depth : {24, 0}) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    g_window =
        SDL_CreateWindow(g_settings.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         g_settings.width, g_settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (g_window) break;
  }
  if (!g_window) {
    std::fprintf(stderr, "gamelib: cannot create the window: %s\n", SDL_GetError());
    TearDown(false);
    return -1;
  }
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context || SDL_GL_MakeCurrent(g_window, g_context) != 0) {
    std::fprintf(stderr, "gamelib: cannot create an OpenGL 3.3 context: %s\n", SDL_GetError());
    TearDown(false);
    return -1;
  }
  PinGlDriver();
  gamelib::X11GuardStart(g_window);
  SDL_GL_SetSwapInterval(1);  // vsync where the display offers it; without it we run on
  if (!gamelib::RenderStart(g_settings.width, g_settings.height, g_settings.samples)) {
    TearDown(false);
    return -1;
  }
  g_renderStarted = true;
  gamelib::InputStart();
  gamelib::AudioStart();
  g_servicesStarted = true;
  SDL_ShowCursor(g_settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
  g_closed = false;
  g_signalled = 0;
  InstallSignalHandlers();
  return 0;
}

int32_t EndLibrary() {
  const bool wasStarted = g_window != nullptr;
  TearDown(true);
  g_closed = false;
  return wasStarted ? 0 : -1;
}

int32_t PumpWindowMessages() {
  if (!g_window) return -1;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    gamelib::InputHandleEvent(event);
    if (event.type == SDL_QUIT) g_closed = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      g_closed = true;
    }
    if (gamelib::IsForeignDestroy(event)) g_closed = true;
  }
  if (g_signalled) g_closed = true;
  return g_closed ? -1 : 0;
}

int32_t SetCursorVisible(int32_t visible) {
  g_settings.cursorVisible = visible != 0;
  if (g_window) SDL_ShowCursor(g_settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
  return 0;
}
