// Model handles: loading by file type, instances sharing their loaded data, placement and the
// world matrix. Handles index one vector, so FindModel costs one bounds check per call.
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "mesh_builder.h"
#include "model_data.h"
#include "mqo_parser.h"
#include "x_parser.h"

namespace gamelib {
namespace {

// Index = handle. Slots are never reused before ModelsReset, so a stale handle cannot reach
// a newer model.
std::vector<std::unique_ptr<ModelInstance>>& Instances() {
  static std::vector<std::unique_ptr<ModelInstance>> instances;
  return instances;
}

Mat4 RotationMatrix(int axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r;
  auto at = [&r](int row, int col) -> float& {
    return r.m[static_cast<std::size_t>(col * 4 + row)];
  };
  // Column vectors, turning the plane (a, b) = (y, z), (z, x) or (x, y) from a towards b: a
  // positive angle about y takes +z towards +x and so +x towards -z.
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  at(a, a) = c;
  at(a, b) = -s;
  at(b, a) = s;
  at(b, b) = c;
  return r;
}

}  // namespace

ModelInstance* FindModel(int32_t handle) {
  auto& instances = Instances();
  if (handle < 0 || static_cast<std::size_t>(handle) >= instances.size()) return nullptr;
  return instances[static_cast<std::size_t>(handle)].get();
}

void ModelsReset() { Instances().clear(); }

Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) {
      float sum = 0;
      for (std::size_t k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

Mat4 ModelWorldMatrix(const ModelInstance& instance) {
  // T * Rz * Ry * Rx: x first, then y, then z, then the translation.
  Mat4 r = Multiply(
      RotationMatrix(2, instance.rotation.z),
      Multiply(RotationMatrix(1, instance.rotation.y), RotationMatrix(0, instance.rotation.x)));
  r.m[12] = instance.position.x;
  r.m[13] = instance.position.y;
  r.m[14] = instance.position.z;
  return r;
}

int32_t AddModel(std::shared_ptr<const ModelData> data) {
  if (!data) return -1;
  auto& instances = Instances();
  if (instances.size() >= static_cast<std::size_t>(INT32_MAX)) return -1;
  auto instance = std::make_unique<ModelInstance>();
  instance->data = std::move(data);
  UpdateFramePose(*instance);
  instances.push_back(std::move(instance));
  return static_cast<int32_t>(instances.size() - 1);
}

bool ParseModelFile(std::string_view bytes, const std::string& path, ModelData& out,
                    std::string& error) {
  if (EndsWithNoCase(path, ".mqo")) return ParseMqo(bytes, path, out, error);
  if (EndsWithNoCase(path, ".x")) return ParseX(bytes, path, out, error);
  error = "unknown model file type";
  return false;
}

}  // namespace gamelib

using gamelib::FindModel;

int32_t LoadModel(const char16_t* path) {
  try {
    const std::string file = gamelib::Utf16ToUtf8(path);
    if (!gamelib::EndsWithNoCase(file, ".mqo") && !gamelib::EndsWithNoCase(file, ".x")) {
      std::fprintf(stderr, "gamelib: %s is no .mqo or .x model\n", file.c_str());
      return -1;
    }
    std::vector<uint8_t> bytes;
    if (!gamelib::ReadGameFile(file, bytes)) {
      std::fprintf(stderr, "gamelib: cannot read model %s\n", file.c_str());
      return -1;
    }
    auto data = std::make_shared<gamelib::ModelData>();
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!gamelib::ParseModelFile(text, file, *data, error)) {
      std::fprintf(stderr, "gamelib: cannot load model %s: %s\n", file.c_str(), error.c_str());
      return -1;
    }
    gamelib::PrepareModelDrawing(*data);
    return gamelib::AddModel(std::move(data));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "gamelib: out of memory loading a model\n");
    return -1;
  }
}

int32_t DuplicateModel(int32_t model) {
  const gamelib::ModelInstance* source = FindModel(model);
  if (source == nullptr) return -1;
  try {
    return gamelib::AddModel(source->data);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t SetModelPosition(int32_t model, Vec3 position) {
  gamelib::ModelInstance* instance = FindModel(model);
  if (instance == nullptr) return -1;
  instance->position = position;
  return 0;
}

Vec3 GetModelPosition(int32_t model) {
  const gamelib::ModelInstance* instance = FindModel(model);
  return instance == nullptr ? Vec3{} : instance->position;
}

int32_t SetModelRotation(int32_t model, Vec3 angles) {
  gamelib::ModelInstance* instance = FindModel(model);
  if (instance == nullptr) return -1;
  instance->rotation = angles;
  return 0;
}

Vec3 GetModelRotation(int32_t model) {
  const gamelib::ModelInstance* instance = FindModel(model);
  return instance == nullptr ? Vec3{} : instance->rotation;
}
