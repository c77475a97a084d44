// Loaded model data and model instances, shared by the loaders, collision, animation and the
// renderer. Plain CPU data: nothing here needs a window or a GL context.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamelib.h"

namespace gamelib {

// 4x4 matrix, column-major, for column vectors: p' = M * p; translation in m[12..14].
// A DirectX .x FrameTransformMatrix's sixteen numbers, in file order, are this layout already.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct Material {
  std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};  // rgba 0..1
  std::array<float, 3> ambient{0.25f, 0.25f, 0.25f};
  std::array<float, 3> emissive{0, 0, 0};
  std::array<float, 3> specular{0, 0, 0};
  float power = 5.0f;
  std::string texture;  // resolved path for ReadGameFile; empty: untextured
  bool vertexColours = false;
  bool doubleSided = false;  // MQO dbls(1): both faces drawn
};

struct Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{0, 1, 0};
  std::array<float, 2> uv{};  // top-left origin, as images are stored
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
};

// Triangles of one frame, grouped into one run per material so each material is one draw.
struct Mesh {
  int32_t frame = -1;  // index into ModelData::frames; -1: the model's own space
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle, front faces clockwise seen from outside
  struct Range {
    int32_t material = -1;  // index into ModelData::materials; -1: the default material
    uint32_t first = 0;     // first index
    uint32_t count = 0;     // number of indices
  };
  std::vector<Range> ranges;
};

struct Frame {
  std::string name;
  int32_t parent = -1;  // earlier index, or -1 for a root
  Mat4 local;           // bind pose, relative to the parent
};

// One animated frame's keys; times in the file's ticks, ascending.
struct AnimationTrack {
  int32_t frame = -1;
  struct RotationKey { float time; std::array<float, 4> q; };  // w, x, y, z as in .x files
  struct VectorKey { float time; std::array<float, 3> v; };
  struct MatrixKey { float time; Mat4 m; };
  std::vector<RotationKey> rotations;
  std::vector<VectorKey> scales;
  std::vector<VectorKey> positions;
  std::vector<MatrixKey> matrices;
};

struct AnimationSet {
  std::string name;
  float length = 0.0f;  // last key time in ticks; 0 for a set without keys
  std::vector<AnimationTrack> tracks;
};

struct ModelData {
  std::string path;
  std::vector<Frame> frames;  // parents before children
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
  std::vector<AnimationSet> animations;  // in file order, empty sets included
  Vec3 boundsMin, boundsMax;             // of all vertices in the bind pose, model space
  // The renderer's GPU copy, made on first draw and released with the data.
  mutable std::shared_ptr<void> gpu;
};

struct CollisionGrid;  // collision.cpp

struct Attachment {
  int32_t animation = -1;  // index into ModelData::animations
  float time = 0.0f;
};

struct ModelInstance {
  std::shared_ptr<const ModelData> data;
  Vec3 position;
  Vec3 rotation;  // radians, applied x, then y, then z
  std::vector<Attachment> attachments;  // index = attachment index; animation -1: free slot
  // Model-space matrix of every frame in the current pose (bind pose without an attachment);
  // kept up to date by the animation service.
  std::vector<Mat4> framePose;
  std::shared_ptr<CollisionGrid> collision;  // built by BuildCollisionGrid; null before
};

// The live instance of a handle, or nullptr for -1 and for values that are no model.
ModelInstance* FindModel(int32_t handle);
// World matrix of an instance: translate(position) * Rz * Ry * Rx.
Mat4 ModelWorldMatrix(const ModelInstance& instance);
Mat4 Multiply(const Mat4& a, const Mat4& b);  // a * b
// m * (p, 1). Inline: collision places every triangle of a model through it on each test
// without a grid.
inline Vec3 TransformPoint(const Mat4& m, Vec3 p) {
  return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
          m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
          m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// models.cpp: a new instance of already parsed data (at the origin, unrotated, bind pose);
// its handle, or -1. LoadModel is ReadGameFile + a parser + this.
int32_t AddModel(std::shared_ptr<const ModelData> data);
// Parses a model file's bytes by the path's extension (.mqo or .x, any case); false with a
// one-line reason in `error` when the data cannot be used.
bool ParseModelFile(std::string_view bytes, const std::string& path, ModelData& out,
                    std::string& error);

// animation.cpp: recomputes instance.framePose from the bind pose and the attachments at
// their times. Allocates nothing once framePose has its size.
void UpdateFramePose(ModelInstance& instance);

}  // namespace gamelib
