// Model drawing: GPU copies of loaded meshes, built once per model and context, and the draw of
// one instance with the current camera, projection and draw area. Lighting is per vertex, as a
// fixed-function pipeline lights, so a software rasteriser shades each pixel with little work.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "render_camera.h"
#include "render_gl.h"

namespace gamelib {
namespace {

// A draw call's materials, as uniform vectors the vertex shader picks from by the vertex's
// material slot. 32 materials of four vectors stay within the 1024 vertex uniform components
// every GL 3.3 implementation offers, with room for the matrices.
constexpr int32_t kBatchMaterials = 32;
constexpr int32_t kVectorsPerMaterial = 4;

// A software rasteriser bins all the triangles it is given before any tile is filled; handed
// the frame in parts, it fills one part on its threads while the next is binned. A GPU driver
// takes a few flushes a frame in its stride.
constexpr uint32_t kFlushTriangles = 3000;

// The library's default directional light: white, from above, a little from -z and -x, so the
// ground and the faces turned towards a default camera are lit.
constexpr float kLightDir[3] = {0.3f, -1.0f, 0.5f};  // where the light travels; normalised below
constexpr float kLightDiffuse = 1.0f;
constexpr float kLightAmbient = 0.5f;

// Two-sided lighting: model files differ in winding, so nothing is culled and a back face is lit
// as if its normal pointed the other way; both sides' colours are worked out per vertex and the
// fragment picks one. Each material slot holds the diffuse colour under the light and the
// alpha; the ambient colour under the light and the specular power (0: no highlight); the
// emissive colour and whether vertex colours apply; the specular colour.
const char* kModelVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColour;
layout(location = 4) in float aSlot;
uniform mat4 uClip;
uniform mat4 uWorld;
uniform mat3 uNormalMat;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec4 uMaterials[MATERIAL_VECTORS];
out vec4 vFront;
out vec4 vBack;
#ifdef TEXTURED
out vec3 vAddFront;
out vec3 vAddBack;
out vec2 vUv;
#endif

void main() {
  int slot = int(aSlot + 0.5) * 4;
  vec4 diffuse = uMaterials[slot];
  vec4 ambientPower = uMaterials[slot + 1];
  vec4 emissiveVc = uMaterials[slot + 2];
  vec3 n = uNormalMat * aNormal;
  float n2 = dot(n, n);
  n = n2 > 1e-12 ? n * inversesqrt(n2) : vec3(0.0, 1.0, 0.0);
  vec4 vc = mix(vec4(1.0), aColour, emissiveVc.a);
  float d = -dot(n, uLightDir);
  vec3 litF = (ambientPower.rgb + diffuse.rgb * max(d, 0.0)) * vc.rgb;
  vec3 litB = (ambientPower.rgb + diffuse.rgb * max(-d, 0.0)) * vc.rgb;
  vec3 addF = emissiveVc.rgb, addB = emissiveVc.rgb;
  if (ambientPower.a > 0.0) {
    vec3 toEye = uEye - (uWorld * vec4(aPos, 1.0)).xyz;
    float e2 = dot(toEye, toEye);
    toEye = e2 > 1e-12 ? toEye * inversesqrt(e2) : -uLightDir;
    vec3 specular = uMaterials[slot + 3].rgb;
    float s = dot(n, normalize(toEye - uLightDir));
    if (d > 0.0) addF += specular * pow(max(s, 0.0), ambientPower.a);
    if (d < 0.0) addB += specular * pow(max(-s, 0.0), ambientPower.a);
  }
  float alpha = diffuse.a * vc.a;
#ifdef TEXTURED
  vFront = vec4(litF, alpha);
  vBack = vec4(litB, alpha);
  vAddFront = addF;
  vAddBack = addB;
  vUv = aUv;
#else
  vFront = vec4(litF + addF, alpha);
  vBack = vec4(litB + addB, alpha);
#endif
  gl_Position = uClip * vec4(aPos, 1.0);
}
)";

// Opaque batches are drawn without blending and without discard, so the rasteriser may test
// depth before shading.
const char* kModelFragment = R"(
in vec4 vFront;
in vec4 vBack;
#ifdef TEXTURED
in vec3 vAddFront;
in vec3 vAddBack;
in vec2 vUv;
uniform sampler2D uTexture;
#endif
out vec4 fragColour;
void main() {
  vec4 c = gl_FrontFacing ? vFront : vBack;
#ifdef TEXTURED
  vec4 t = texture(uTexture, vUv);
  c = vec4((gl_FrontFacing ? vAddFront : vAddBack) + c.rgb * t.rgb, c.a * t.a);
#endif
#ifdef TRANSLUCENT
  if (c.a < 0.004) discard;
#endif
  fragColour = c;
}
)";

struct ModelProgram {
  GLuint program = 0;
  GLint clip = -1, world = -1, normalMat = -1, eye = -1, materials = -1;
};

// A program for each combination of these: a texture to sample, blending with what is behind.
enum ProgramFlags { kTextured = 1, kTranslucent = 2 };
constexpr int32_t kProgramKinds = 4;

struct ModelDrawing {
  ModelProgram programs[kProgramKinds];
  DrawCounts counts;
  uint32_t unflushed = 0;  // triangles drawn since the last flush
};

ModelDrawing g_d;

bool MakeProgram(ModelProgram& p, int32_t flags) {
  std::string head = "#version 330 core\n#define MATERIAL_VECTORS " +
                     std::to_string(kBatchMaterials * kVectorsPerMaterial) + "\n";
  if (flags & kTextured) head += "#define TEXTURED 1\n";
  if (flags & kTranslucent) head += "#define TRANSLUCENT 1\n";
  const std::string vs = head + kModelVertex, fs = head + kModelFragment;
  p.program = BuildProgram(vs.c_str(), fs.c_str());
  if (!p.program) return false;
  const GLuint id = p.program;
  p.clip = glGetUniformLocation(id, "uClip");
  p.world = glGetUniformLocation(id, "uWorld");
  p.normalMat = glGetUniformLocation(id, "uNormalMat");
  p.eye = glGetUniformLocation(id, "uEye");
  p.materials = glGetUniformLocation(id, "uMaterials");
  glUseProgram(id);
  const float len = std::sqrt(kLightDir[0] * kLightDir[0] + kLightDir[1] * kLightDir[1] +
                              kLightDir[2] * kLightDir[2]);
  glUniform3f(glGetUniformLocation(id, "uLightDir"), kLightDir[0] / len, kLightDir[1] / len,
              kLightDir[2] / len);
  glUniform1i(glGetUniformLocation(id, "uTexture"), 0);
  glUseProgram(0);
  return true;
}

// ---- GPU copies of model data ----------------------------------------------------------

// The vertex as the GPU reads it: the model's vertex and the slot of its material in the
// batch's uniform array (a vertex two batches or materials share is stored once for each).
struct GpuVertex {
  Vertex vertex;
  float slot = 0;
};

// One draw call: a run of the mesh's index buffer whose materials share one texture and one
// blending mode.
struct Batch {
  uint32_t first = 0;  // first index
  uint32_t count = 0;
  GLuint texture = 0;  // 0: untextured
  bool translucent = false;
  std::vector<float> materials;  // kVectorsPerMaterial vec4s per slot
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::vector<Batch> batches;  // opaque ones first
};

struct GpuModel {
  uint64_t generation = 0;
  std::vector<GpuMesh> meshes;   // parallel to ModelData::meshes; no batches: not drawn
  std::vector<GLuint> textures;  // parallel to ModelData::materials; 0: untextured
  GpuModel() = default;
  GpuModel(const GpuModel&) = delete;
  GpuModel& operator=(const GpuModel&) = delete;
  ~GpuModel() {
    // Objects of an older context died with it; only the live context's are ours to delete.
    if (!RenderActive() || generation != ContextGeneration()) return;
    for (GpuMesh& m : meshes) {
      if (!m.vao) continue;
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
// read or decoded (the material is then drawn untextured). *seeThrough tells whether any
// texel is less than opaque.
GLuint LoadTexture(const std::string& path, bool* seeThrough) {
  *seeThrough = false;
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
  for (int y = 0; y < rgba->h && !*seeThrough; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      if (row[x * 4 + 3] != 255) {
        *seeThrough = true;
        break;
      }
    }
  }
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

// The light is the library's constant, so its colours are folded into the material here; a
// material without specular colour gets no highlight at all (power 0).
void AppendMaterial(const Material& m, std::vector<float>& out) {
  const float vc = m.vertexColours ? 1.0f : 0.0f;
  const bool shiny = m.power > 0 && (m.specular[0] > 0 || m.specular[1] > 0 || m.specular[2] > 0);
  const float d = kLightDiffuse, a = kLightAmbient;
  const float vectors[kVectorsPerMaterial * 4] = {
      m.diffuse[0] * d, m.diffuse[1] * d, m.diffuse[2] * d, m.diffuse[3],
      m.ambient[0] * a, m.ambient[1] * a, m.ambient[2] * a, shiny ? m.power : 0.0f,
      m.emissive[0],    m.emissive[1],    m.emissive[2],    vc,
      m.specular[0],    m.specular[1],    m.specular[2],    0.0f};
  out.insert(out.end(), vectors, vectors + kVectorsPerMaterial * 4);
}

// A material range as the batching sees it.
struct RangeInfo {
  const Mesh::Range* range;
  const Material* material;
  GLuint texture;
  bool translucent;
};

// Splits a mesh's material ranges into batches (opaque before translucent, then by texture, in
// range order otherwise) and fills the vertex and index data they draw from. Ranges the loader
// got wrong are left out rather than read past the index buffer.
void BuildBatches(const ModelData& data, const Mesh& mesh, const std::vector<GLuint>& textures,
                  const std::vector<bool>& seeThrough, GpuMesh& out,
                  std::vector<GpuVertex>& vertices, std::vector<uint32_t>& indices) {
  static const Material fallback;
  std::vector<RangeInfo> ranges;
  for (const Mesh::Range& r : mesh.ranges) {
    if (r.count == 0 || r.first > mesh.indices.size() || r.count > mesh.indices.size() - r.first) {
      continue;
    }
    const bool known = r.material >= 0 && static_cast<size_t>(r.material) < data.materials.size();
    const Material& m = known ? data.materials[static_cast<size_t>(r.material)] : fallback;
    const GLuint tex = known ? textures[static_cast<size_t>(r.material)] : 0;
    bool translucent = m.diffuse[3] < 1.0f || (tex && seeThrough[static_cast<size_t>(r.material)]);
    if (m.vertexColours && !translucent) {
      for (uint32_t k = r.first; k < r.first + r.count; ++k) {
        if (mesh.vertices[mesh.indices[k]].colour[3] != 255) {
          translucent = true;
          break;
        }
      }
    }
    ranges.push_back({&r, &m, tex, translucent});
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const RangeInfo& a, const RangeInfo& b) {
    if (a.translucent != b.translucent) return !a.translucent;
    return a.texture < b.texture;
  });
  // Key: vertex index and slot, so a vertex is copied once per batch and material it serves.
  std::unordered_map<uint64_t, uint32_t> copies;
  std::vector<const Material*> slots;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const RangeInfo& info = ranges[i];
    const bool fresh = i == 0 || info.translucent != ranges[i - 1].translucent ||
                       info.texture != ranges[i - 1].texture;
    const auto found = std::find(slots.begin(), slots.end(), info.material);
    int32_t slot = found == slots.end() ? -1 : static_cast<int32_t>(found - slots.begin());
    if (fresh || (slot < 0 && static_cast<int32_t>(slots.size()) == kBatchMaterials)) {
      Batch b;
      b.first = static_cast<uint32_t>(indices.size());
      b.texture = info.texture;
      b.translucent = info.translucent;
      out.batches.push_back(std::move(b));
      slots.clear();
      copies.clear();
      slot = -1;
    }
    Batch& batch = out.batches.back();
    if (slot < 0) {
      slot = static_cast<int32_t>(slots.size());
      slots.push_back(info.material);
      AppendMaterial(*info.material, batch.materials);
    }
    for (uint32_t k = info.range->first; k < info.range->first + info.range->count; ++k) {
      const uint32_t source = mesh.indices[k];
      const uint64_t key = (static_cast<uint64_t>(source) << 8) | static_cast<uint64_t>(slot);
      auto [it, added] = copies.try_emplace(key, static_cast<uint32_t>(vertices.size()));
      if (added) vertices.push_back({mesh.vertices[source], static_cast<float>(slot)});
      indices.push_back(it->second);
    }
    batch.count = static_cast<uint32_t>(indices.size()) - batch.first;
  }
}

GpuModel* GpuCopy(const ModelData& data) {
  auto* existing = static_cast<GpuModel*>(data.gpu.get());
  if (existing && existing->generation == ContextGeneration()) return existing;
  auto gpu = std::make_shared<GpuModel>();
  gpu->generation = ContextGeneration();
  gpu->textures.resize(data.materials.size(), 0);
  std::vector<bool> seeThrough(data.materials.size(), false);
  for (size_t i = 0; i < data.materials.size(); ++i) {
    bool alpha = false;
    gpu->textures[i] = LoadTexture(data.materials[i].texture, &alpha);
    seeThrough[i] = alpha;
  }
  gpu->meshes.resize(data.meshes.size());
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
  for (size_t i = 0; i < data.meshes.size(); ++i) {
    const Mesh& mesh = data.meshes[i];
    // An index past the vertices would make the GPU read outside the buffer; such a mesh is
    // left undrawn rather than trusted.
    bool drawable = !mesh.indices.empty();
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.vertices.size()) {
        drawable = false;
        std::fprintf(stderr, "gamelib: %s: a mesh indexes past its vertices; not drawn\n",
                     data.path.c_str());
        break;
      }
    }
    if (!drawable) continue;
    GpuMesh& g = gpu->meshes[i];
    vertices.clear();
    indices.clear();
    BuildBatches(data, mesh, gpu->textures, seeThrough, g, vertices, indices);
    if (g.batches.empty()) continue;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    auto at = [](size_t offset) {
      return reinterpret_cast<const void*>(offsetof(GpuVertex, vertex) + offset);
    };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, colour)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, slot)));
    glBindVertexArray(0);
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

bool BoundsUsable(const ModelData& d) {
  return d.boundsMin.x <= d.boundsMax.x && d.boundsMin.y <= d.boundsMax.y &&
         d.boundsMin.z <= d.boundsMax.z &&
         (d.boundsMin.x != 0 || d.boundsMin.y != 0 || d.boundsMin.z != 0 || d.boundsMax.x != 0 ||
          d.boundsMax.y != 0 || d.boundsMax.z != 0);
}

}  // namespace

DrawCounts ReadDrawCounts() { return g_d.counts; }

void PrepareModelDrawing(const ModelData& data) {
  if (RenderActive()) GpuCopy(data);
}

bool StartModelDrawing() {
  g_d = ModelDrawing{};
  for (int32_t k = 0; k < kProgramKinds; ++k) {
    if (!MakeProgram(g_d.programs[k], k)) {
      StopModelDrawing();
      return false;
    }
  }
  return true;
}

void StopModelDrawing() {
  for (ModelProgram& p : g_d.programs) {
    if (p.program) glDeleteProgram(p.program);
  }
  g_d = ModelDrawing{};
}

int32_t DrawModelInstance(const ModelInstance& inst) {
  if (!RenderActive() || !inst.data) return -1;
  const ModelData& data = *inst.data;
  const ViewState& view = CurrentView();
  const DrawArea& area = CurrentDrawArea();
  const Mat4 world = ModelWorldMatrix(inst);
  const Mat4 viewMatrix = ViewMatrix(view);
  // An animated model may swing outside its bind-pose bounds, so only still ones are culled.
  if (data.animations.empty() && BoundsUsable(data) &&
      !BoxMayBeVisible(Multiply(Multiply(ProjectionMatrix(view), viewMatrix), world),
                       data.boundsMin, data.boundsMax, ScreenWidth(), ScreenHeight(), area.x1,
                       area.y1, area.x2, area.y2)) {
    ++g_d.counts.culled;
    return 0;
  }
  const Mat4 clipFromWorld =
      Multiply(AreaProjectionMatrix(view, area.x1, area.y1, area.x2, area.y2), viewMatrix);
  GpuModel* gpu = nullptr;
  try {
    gpu = GpuCopy(data);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "gamelib: out of memory drawing %s\n", data.path.c_str());
    return -1;
  }
  glActiveTexture(GL_TEXTURE0);
  // Blending is on between draws (text and other users rely on it) and off for opaque batches.
  bool blending = true;
  for (size_t i = 0; i < data.meshes.size(); ++i) {
    const GpuMesh& g = gpu->meshes[i];
    if (g.batches.empty()) continue;
    const Mesh& mesh = data.meshes[i];
    // framePose holds every frame's pose (the model store fills it, the animation service keeps
    // it), as collision reads it too.
    const bool framed = mesh.frame >= 0 && static_cast<size_t>(mesh.frame) < inst.framePose.size();
    const Mat4 meshWorld =
        framed ? Multiply(world, inst.framePose[static_cast<size_t>(mesh.frame)]) : world;
    const Mat4 meshClip = Multiply(clipFromWorld, meshWorld);
    float normal[9];
    NormalMatrix(meshWorld, normal);
    glBindVertexArray(g.vao);
    const ModelProgram* current = nullptr;
    for (const Batch& b : g.batches) {
      const int32_t kind = (b.texture ? kTextured : 0) | (b.translucent ? kTranslucent : 0);
      const ModelProgram& p = g_d.programs[kind];
      if (&p != current) {
        // Uniforms belong to their program: each program met in this mesh gets the matrices.
        glUseProgram(p.program);
        glUniformMatrix4fv(p.clip, 1, GL_FALSE, meshClip.m.data());
        glUniformMatrix4fv(p.world, 1, GL_FALSE, meshWorld.m.data());
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, normal);
        glUniform3f(p.eye, view.eye.x, view.eye.y, view.eye.z);
        current = &p;
      }
      if (b.translucent != blending) {
        blending = b.translucent;
        if (blending) {
          glEnable(GL_BLEND);
        } else {
          glDisable(GL_BLEND);
        }
      }
      glUniform4fv(p.materials, static_cast<GLsizei>(b.materials.size() / 4), b.materials.data());
      if (b.texture) glBindTexture(GL_TEXTURE_2D, b.texture);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(b.first) * 4));
      ++g_d.counts.drawCalls;
      g_d.unflushed += b.count / 3;
      if (g_d.unflushed >= kFlushTriangles) {
        glFlush();
        g_d.unflushed = 0;
      }
    }
  }
  glBindVertexArray(0);
  if (!blending) glEnable(GL_BLEND);
  ++g_d.counts.drawn;
  return 0;
}

}  // namespace gamelib

int32_t DrawModel(int32_t model) {
  const gamelib::ModelInstance* inst = gamelib::FindModel(model);
  if (!inst) return -1;
  return gamelib::DrawModelInstance(*inst);
}
