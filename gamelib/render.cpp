// Frame, camera, projection and model drawing on OpenGL 3.3 core. The scene is drawn into a
// multisampled framebuffer object that PresentFrame resolves into the window.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "render_camera.h"
#include "render_gl.h"

namespace gamelib {
namespace {

struct ModelProgram {
  GLuint program = 0;
  GLint clip = -1, world = -1, normalMat = -1, eye = -1;
  GLint diffuse = -1, ambient = -1, emissive = -1, specular = -1, power = -1;
  GLint useVertexColour = -1, texture = -1;
  GLint lightDir = -1, lightDiffuse = -1, lightAmbient = -1;
};

struct Renderer {
  bool active = false;
  int32_t width = 1024, height = 768;
  int32_t samples = 0;
  GLuint fbo = 0, colour = 0, depth = 0;
  GLuint white = 0;  // 1x1 white texture bound for untextured materials
  ModelProgram model;
  DrawCounts counts;
};

Renderer g_r;
uint64_t g_generation = 0;
float g_clear[3] = {0, 0, 0};
DrawArea g_area{0, 0, 1024, 768};
ViewState g_view = DefaultView(1024, 768);

// The library's default directional light: white, from above, a little from -z and -x, so the
// ground and the faces turned towards a default camera are lit.
constexpr float kLightDir[3] = {0.3f, -1.0f, 0.5f};  // where the light travels; normalised below
constexpr float kLightDiffuse = 1.0f;
constexpr float kLightAmbient = 0.5f;

const char* kModelVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColour;
uniform mat4 uClip;
uniform mat4 uWorld;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColour;
void main() {
  vWorld = (uWorld * vec4(aPos, 1.0)).xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv;
  vColour = aColour;
  gl_Position = uClip * vec4(aPos, 1.0);
}
)";

// Two-sided lighting: model files differ in winding, so nothing is culled and a back face is lit
// as if its normal pointed the other way.
const char* kModelFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColour;
uniform vec4 uDiffuse;
uniform vec3 uAmbient;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uPower;
uniform float uUseVertexColour;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform vec3 uLightDiffuse;
uniform vec3 uLightAmbient;
uniform vec3 uEye;
out vec4 fragColour;
void main() {
  vec3 n = vNormal;
  n = dot(n, n) > 1e-12 ? normalize(n) : vec3(0.0, 1.0, 0.0);
  if (!gl_FrontFacing) n = -n;
  vec4 tex = texture(uTexture, vUv);
  vec4 vc = mix(vec4(1.0), vColour, uUseVertexColour);
  vec3 toLight = -uLightDir;
  float lambert = max(dot(n, toLight), 0.0);
  vec3 lit = (uDiffuse.rgb * uLightDiffuse * lambert + uAmbient * uLightAmbient) * vc.rgb;
  vec3 spec = vec3(0.0);
  if (lambert > 0.0 && uPower > 0.0) {
    vec3 h = normalize(toLight + normalize(uEye - vWorld));
    spec = uSpecular * pow(max(dot(n, h), 0.0), uPower);
  }
  float alpha = uDiffuse.a * vc.a * tex.a;
  if (alpha < 0.004) discard;
  fragColour = vec4(uEmissive + lit * tex.rgb + spec, alpha);
}
)";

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

bool MakeModelProgram() {
  ModelProgram& p = g_r.model;
  p.program = BuildProgram(kModelVertex, kModelFragment);
  if (!p.program) return false;
  const GLuint id = p.program;
  p.clip = glGetUniformLocation(id, "uClip");
  p.world = glGetUniformLocation(id, "uWorld");
  p.normalMat = glGetUniformLocation(id, "uNormalMat");
  p.eye = glGetUniformLocation(id, "uEye");
  p.diffuse = glGetUniformLocation(id, "uDiffuse");
  p.ambient = glGetUniformLocation(id, "uAmbient");
  p.emissive = glGetUniformLocation(id, "uEmissive");
  p.specular = glGetUniformLocation(id, "uSpecular");
  p.power = glGetUniformLocation(id, "uPower");
  p.useVertexColour = glGetUniformLocation(id, "uUseVertexColour");
  p.texture = glGetUniformLocation(id, "uTexture");
  p.lightDir = glGetUniformLocation(id, "uLightDir");
  p.lightDiffuse = glGetUniformLocation(id, "uLightDiffuse");
  p.lightAmbient = glGetUniformLocation(id, "uLightAmbient");
  glUseProgram(id);
  const float len = std::sqrt(kLightDir[0] * kLightDir[0] + kLightDir[1] * kLightDir[1] +
                              kLightDir[2] * kLightDir[2]);
  glUniform3f(p.lightDir, kLightDir[0] / len, kLightDir[1] / len, kLightDir[2] / len);
  glUniform3f(p.lightDiffuse, kLightDiffuse, kLightDiffuse, kLightDiffuse);
  glUniform3f(p.lightAmbient, kLightAmbient, kLightAmbient, kLightAmbient);
  glUniform1i(p.texture, 0);
  glUseProgram(0);
  return true;
}

// ---- GPU copies of model data ----------------------------------------------------------

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  bool drawable = false;  // every index names a vertex of the mesh
};

struct GpuModel {
  uint64_t generation = 0;
  std::vector<GpuMesh> meshes;   // parallel to ModelData::meshes
  std::vector<GLuint> textures;  // parallel to ModelData::materials; 0: untextured
  GpuModel() = default;
  GpuModel(const GpuModel&) = delete;
  GpuModel& operator=(const GpuModel&) = delete;
  ~GpuModel() {
    // Objects of an older context died with it; only the live context's are ours to delete.
    if (!g_r.active || generation != g_generation) return;
    for (GpuMesh& m : meshes) {
      if (!m.drawable) continue;
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
    for (GLuint t : textures) {
      if (t) glDeleteTextures(1, &t);
    }
  }
};

// Decodes an image file through the resolver into a mipmapped texture; 0 when it cannot be
// read or decoded (the material is then drawn untextured).
GLuint LoadTexture(const std::string& path) {
  if (path.empty()) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadGameFile(path, bytes) || bytes.empty() || bytes.size() > 0x7fffffff) return 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return 0;
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return 0;
  // ABGR8888 is R, G, B, A in memory on a little-endian machine, GL's RGBA byte order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  // Rows go up top row first, so texture coordinate v = 0 is the image's top, as the models'
  // top-left-origin coordinates expect.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  SDL_FreeSurface(rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

GpuModel* GpuCopy(const ModelData& data) {
  auto* existing = static_cast<GpuModel*>(data.gpu.get());
  if (existing && existing->generation == g_generation) return existing;
  auto gpu = std::make_shared<GpuModel>();
  gpu->generation = g_generation;
  gpu->meshes.resize(data.meshes.size());
  for (size_t i = 0; i < data.meshes.size(); ++i) {
    const Mesh& mesh = data.meshes[i];
    GpuMesh& g = gpu->meshes[i];
    // An index past the vertices would make the GPU read outside the buffer; such a mesh is
    // left undrawn rather than trusted.
    g.drawable = !mesh.indices.empty();
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.vertices.size()) {
        g.drawable = false;
        std::fprintf(stderr, "gamelib: %s: a mesh indexes past its vertices; not drawn\n",
                     data.path.c_str());
        break;
      }
    }
    if (!g.drawable) continue;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glBindVertexArray(0);
  }
  gpu->textures.resize(data.materials.size(), 0);
  for (size_t i = 0; i < data.materials.size(); ++i) {
    gpu->textures[i] = LoadTexture(data.materials[i].texture);
  }
  data.gpu = gpu;
  return gpu.get();
}

// Inverse transpose of the upper 3x3, for normals under scaling; the matrix itself when
// singular (a flattened frame still gets some lighting).
void NormalMatrix(const Mat4& m, float out[9]) {
  const double a = m.m[0], b = m.m[4], c = m.m[8];
  const double d = m.m[1], e = m.m[5], f = m.m[9];
  const double g = m.m[2], h = m.m[6], i = m.m[10];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  const double det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20) {
    const float same[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
    std::copy(same, same + 9, out);
    return;
  }
  // Column-major inverse transpose = cofactor matrix / det, laid out by columns.
  const double cof[9] = {A, B, C, D, E, F, G, H, I};
  for (int k = 0; k < 9; ++k) out[k] = static_cast<float>(cof[k] / det);
}

// The pose of a frame when the animation service has not filled framePose: the bind pose,
// walked up the parents (at most as many steps as there are frames).
Mat4 FrameMatrix(const ModelData& data, const ModelInstance& inst, int32_t frame) {
  if (frame < 0 || static_cast<size_t>(frame) >= data.frames.size()) return Mat4{};
  if (inst.framePose.size() == data.frames.size()) return inst.framePose[frame];
  Mat4 m = data.frames[frame].local;
  int32_t p = data.frames[frame].parent;
  for (size_t guard = 0; p >= 0 && p < frame && guard < data.frames.size(); ++guard) {
    m = MultiplyMat(data.frames[p].local, m);
    p = data.frames[p].parent;
  }
  return m;
}

bool BoundsUsable(const ModelData& d) {
  return d.boundsMin.x <= d.boundsMax.x && d.boundsMin.y <= d.boundsMax.y &&
         d.boundsMin.z <= d.boundsMax.z &&
         (d.boundsMin.x != 0 || d.boundsMin.y != 0 || d.boundsMin.z != 0 || d.boundsMax.x != 0 ||
          d.boundsMax.y != 0 || d.boundsMax.z != 0);
}

}  // namespace

bool RenderActive() { return g_r.active; }
int32_t ScreenWidth() { return g_r.width; }
int32_t ScreenHeight() { return g_r.height; }
uint64_t ContextGeneration() { return g_generation; }
const DrawArea& CurrentDrawArea() { return g_area; }
ViewState& CurrentView() { return g_view; }
DrawCounts ReadDrawCounts() { return g_r.counts; }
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
  // Never fail for lack of samples: step down to what the framebuffer accepts, down to none.
  int32_t want = std::clamp<int32_t>(samples, 0, std::max<GLint>(maxSamples, 0));
  bool made = false;
  for (; want >= 0 && !made; want = want > 1 ? want / 2 : want - 1) {
    made = MakeTarget(want);
    if (made) g_r.samples = want;
  }
  if (!made || !MakeModelProgram()) {
    std::fprintf(stderr, "gamelib: cannot set up drawing\n");
    DeleteTarget();
    if (g_r.model.program) glDeleteProgram(g_r.model.program);
    g_r = Renderer{};
    return false;
  }
  glGenTextures(1, &g_r.white);
  glBindTexture(GL_TEXTURE_2D, g_r.white);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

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
  if (g_r.model.program) glDeleteProgram(g_r.model.program);
  if (g_r.white) glDeleteTextures(1, &g_r.white);
  g_r = Renderer{};
}

int32_t DrawModelInstance(const ModelInstance& inst) {
  if (!g_r.active || !inst.data) return -1;
  const ModelData& data = *inst.data;
  const Mat4 world = ModelWorldMatrix(inst);
  const Mat4 view = ViewMatrix(g_view);
  // An animated model may swing outside its bind-pose bounds, so only still ones are culled.
  if (data.animations.empty() && BoundsUsable(data) &&
      !BoxMayBeVisible(MultiplyMat(MultiplyMat(ProjectionMatrix(g_view), view), world),
                       data.boundsMin, data.boundsMax, g_r.width, g_r.height, g_area.x1, g_area.y1,
                       g_area.x2, g_area.y2)) {
    ++g_r.counts.culled;
    return 0;
  }
  const Mat4 clipFromWorld =
      MultiplyMat(AreaProjectionMatrix(g_view, g_area.x1, g_area.y1, g_area.x2, g_area.y2), view);
  GpuModel* gpu = GpuCopy(data);
  const ModelProgram& p = g_r.model;
  glUseProgram(p.program);
  glUniform3f(p.eye, g_view.eye.x, g_view.eye.y, g_view.eye.z);
  glActiveTexture(GL_TEXTURE0);
  const Material fallback;
  for (size_t i = 0; i < data.meshes.size(); ++i) {
    const Mesh& mesh = data.meshes[i];
    if (!gpu->meshes[i].drawable) continue;
    const Mat4 meshWorld =
        mesh.frame >= 0 ? MultiplyMat(world, FrameMatrix(data, inst, mesh.frame)) : world;
    const Mat4 meshClip = MultiplyMat(clipFromWorld, meshWorld);
    float normal[9];
    NormalMatrix(meshWorld, normal);
    glUniformMatrix4fv(p.clip, 1, GL_FALSE, meshClip.m.data());
    glUniformMatrix4fv(p.world, 1, GL_FALSE, meshWorld.m.data());
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, normal);
    glBindVertexArray(gpu->meshes[i].vao);
    for (const Mesh::Range& range : mesh.ranges) {
      // Ranges the loader got wrong are skipped rather than read past the index buffer.
      if (range.count == 0 || range.first > mesh.indices.size() ||
          range.count > mesh.indices.size() - range.first) {
        continue;
      }
      const bool known =
          range.material >= 0 && static_cast<size_t>(range.material) < data.materials.size();
      const Material& m = known ? data.materials[range.material] : fallback;
      const GLuint tex = known ? gpu->textures[range.material] : 0;
      glUniform4fv(p.diffuse, 1, m.diffuse.data());
      glUniform3fv(p.ambient, 1, m.ambient.data());
      glUniform3fv(p.emissive, 1, m.emissive.data());
      glUniform3fv(p.specular, 1, m.specular.data());
      glUniform1f(p.power, m.power);
      glUniform1f(p.useVertexColour, m.vertexColours ? 1.0f : 0.0f);
      glBindTexture(GL_TEXTURE_2D, tex ? tex : g_r.white);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * 4));
      ++g_r.counts.drawCalls;
    }
  }
  glBindVertexArray(0);
  ++g_r.counts.drawn;
  return 0;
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
  glDisable(GL_SCISSOR_TEST);  // the blit is scissored too
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_r.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, g_r.width, g_r.height, 0, 0, g_r.width, g_r.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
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

int32_t DrawModel(int32_t model) {
  const gamelib::ModelInstance* inst = gamelib::FindModel(model);
  if (!inst) return -1;
  return gamelib::DrawModelInstance(*inst);
}
