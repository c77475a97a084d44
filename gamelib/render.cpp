// The frame, the draw area, the camera and the projection on OpenGL 3.3 core. A multisampled
// scene is drawn into a framebuffer object that PresentFrame resolves into the window; without
// samples it is drawn into the window's back buffer.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "render_camera.h"
#include "render_gl.h"

namespace gamelib {
namespace {

struct Renderer {
  bool active = false;
  int32_t width = 1024, height = 768;
  int32_t samples = 0;
  GLuint fbo = 0, colour = 0, depth = 0;
};

Renderer g_r;
uint64_t g_generation = 0;
bool g_samplesInSoftware = false;
float g_clear[3] = {0, 0, 0};
DrawArea g_area{0, 0, 1024, 768};
ViewState g_view = DefaultView(1024, 768);

// The draw area is both the viewport (geometry is clipped exactly at its edges; llvmpipe's
// multisampled scissor lets half-covered pixels through outside its low edges) and the scissor.
// The projection is remapped to the viewport so the picture keeps its place and scale.
void ApplyDrawArea() {
  const GLsizei w = g_area.x2 - g_area.x1, h = g_area.y2 - g_area.y1;
  const GLint y = g_r.height - g_area.y2;  // GL counts rows from the bottom
  glViewport(g_area.x1, y, w, h);
  const bool whole =
      g_area.x1 <= 0 && g_area.y1 <= 0 && g_area.x2 >= g_r.width && g_area.y2 >= g_r.height;
  if (whole) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(g_area.x1, y, w, h);
  }
}

void DeleteTarget() {
  if (g_r.fbo) glDeleteFramebuffers(1, &g_r.fbo);
  if (g_r.colour) glDeleteRenderbuffers(1, &g_r.colour);
  if (g_r.depth) glDeleteRenderbuffers(1, &g_r.depth);
  g_r.fbo = g_r.colour = g_r.depth = 0;
}

bool WindowHasDepth() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                        GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  return glGetError() == GL_NO_ERROR && bits >= 16;
}

bool MakeTarget(int32_t samples) {
  glGenFramebuffers(1, &g_r.fbo);
  glGenRenderbuffers(1, &g_r.colour);
  glGenRenderbuffers(1, &g_r.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, g_r.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, g_r.width, g_r.height);
  glBindRenderbuffer(GL_RENDERBUFFER, g_r.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, g_r.width,
                                   g_r.height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, g_r.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_r.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_r.depth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                  glGetError() == GL_NO_ERROR;
  if (!ok) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DeleteTarget();
  }
  return ok;
}

}  // namespace

bool IsSoftwareRasteriser(const char* renderer) {
  if (!renderer) return false;
  const std::string_view name(renderer);
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (name.find(cpu) != std::string_view::npos) return true;
  }
  return false;
}

void AllowSamplesInSoftware(bool allow) { g_samplesInSoftware = allow; }

bool RenderActive() { return g_r.active; }
int32_t ScreenWidth() { return g_r.width; }
int32_t ScreenHeight() { return g_r.height; }
uint64_t ContextGeneration() { return g_generation; }
const DrawArea& CurrentDrawArea() { return g_area; }
ViewState& CurrentView() { return g_view; }
int32_t FrameSamples() { return g_r.active ? g_r.samples : 0; }

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource) {
  auto compile = [](GLenum type, const char* source) -> GLuint {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      std::fprintf(stderr, "gamelib: shader does not compile: %s\n", log);
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  GLuint program = 0;
  if (vs && fs) {
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetProgramInfoLog(program, sizeof log, nullptr, log);
      std::fprintf(stderr, "gamelib: shader does not link: %s\n", log);
      glDeleteProgram(program);
      program = 0;
    }
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return program;
}

bool RenderStart(int32_t width, int32_t height, int32_t samples) {
  if (g_r.active) RenderStop();
  g_r = Renderer{};
  g_r.width = width;
  g_r.height = height;
  ++g_generation;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A rasteriser on the CPU offers multisampling only at a cost that alone takes most of a
  // 60 Hz frame (clearing and resolving four samples a pixel), so it counts as offering none.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!g_samplesInSoftware && IsSoftwareRasteriser(renderer)) maxSamples = 0;
  // Never fail for lack of samples: step down to what the framebuffer accepts, down to none.
  // Without samples the window's own buffers serve when they have depth: drawing straight into
  // them saves a copy of every frame.
  int32_t want = std::clamp<int32_t>(samples, 0, std::max<GLint>(maxSamples, 0));
  bool made = false;
  for (; want >= 0 && !made; want = want > 1 ? want / 2 : want - 1) {
    made = (want == 0 && WindowHasDepth()) || MakeTarget(want);
    if (made) g_r.samples = want;
  }
  if (!made || !StartModelDrawing()) {
    std::fprintf(stderr, "gamelib: cannot set up drawing\n");
    DeleteTarget();
    g_r = Renderer{};
    return false;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, g_r.fbo);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  // Faces are clockwise seen from their front, as in a left-handed world.
  glFrontFace(GL_CW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (g_r.samples > 0) glEnable(GL_MULTISAMPLE);
  g_r.active = true;
  g_area = {0, 0, width, height};
  g_view = DefaultView(width, height);
  ApplyDrawArea();
  return true;
}

void RenderStop() {
  if (!g_r.active) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DeleteTarget();
  StopModelDrawing();
  g_r = Renderer{};
}

}  // namespace gamelib

using gamelib::g_area;
using gamelib::g_r;
using gamelib::g_view;

int32_t SetClearColour(int32_t red, int32_t green, int32_t blue) {
  gamelib::g_clear[0] = static_cast<float>(std::clamp(red, 0, 255)) / 255.0f;
  gamelib::g_clear[1] = static_cast<float>(std::clamp(green, 0, 255)) / 255.0f;
  gamelib::g_clear[2] = static_cast<float>(std::clamp(blue, 0, 255)) / 255.0f;
  return 0;
}

int32_t SetDrawTarget(int32_t target) {
  if (target != -2) return -1;  // the back buffer is the only target
  g_area = {0, 0, g_r.width, g_r.height};
  g_view = gamelib::DefaultView(g_r.width, g_r.height);
  if (g_r.active) gamelib::ApplyDrawArea();
  return 0;
}

int32_t ClearFrame() {
  if (!g_r.active) return -1;
  // The whole back buffer, whatever the draw area.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(gamelib::g_clear[0], gamelib::g_clear[1], gamelib::g_clear[2], 1.0f);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gamelib::ApplyDrawArea();
  return 0;
}

int32_t RestrictDrawing(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  x1 = std::clamp(x1, 0, g_r.width);
  x2 = std::clamp(x2, 0, g_r.width);
  y1 = std::clamp(y1, 0, g_r.height);
  y2 = std::clamp(y2, 0, g_r.height);
  if (x2 <= x1 || y2 <= y1) return -1;
  g_area = {x1, y1, x2, y2};
  if (g_r.active) gamelib::ApplyDrawArea();
  return 0;
}

int32_t LiftDrawRestriction() {
  g_area = {0, 0, g_r.width, g_r.height};
  if (g_r.active) gamelib::ApplyDrawArea();
  return 0;
}

int32_t SetProjectionCentre(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  g_view.centreX = x;
  g_view.centreY = y;
  return 0;
}

int32_t PresentFrame() {
  SDL_Window* window = gamelib::MainWindow();
  if (!g_r.active || !window) return -1;
  if (g_r.fbo) {
    glDisable(GL_SCISSOR_TEST);  // the blit is scissored too
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_r.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, g_r.width, g_r.height, 0, 0, g_r.width, g_r.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  SDL_GL_SwapWindow(window);
  glBindFramebuffer(GL_FRAMEBUFFER, g_r.fbo);
  gamelib::ApplyDrawArea();
  return 0;
}

int32_t SetClipDistances(float nearDistance, float farDistance) {
  return gamelib::SetClip(g_view, nearDistance, farDistance) ? 0 : -1;
}

int32_t SetPerspectiveView(float verticalFieldOfView) {
  return gamelib::SetFov(g_view, verticalFieldOfView) ? 0 : -1;
}

int32_t AimCamera(Vec3 position, Vec3 target) {
  return gamelib::AimView(g_view, position, target) ? 0 : -1;
}

int32_t PoseCamera(Vec3 position, float vertical, float horizontal, float twist) {
  return gamelib::PoseView(g_view, position, vertical, horizontal, twist) ? 0 : -1;
}
