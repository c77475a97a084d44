// Model handles and instances. (Placeholder until the models service lands: every load fails.)
#include "gamelib.h"
#include "internal.h"
#include "model_data.h"

namespace gamelib {
void ModelsReset() {}
ModelInstance* FindModel(int32_t) { return nullptr; }
Mat4 ModelWorldMatrix(const ModelInstance&) { return {}; }
Mat4 Multiply(const Mat4& a, const Mat4&) { return a; }
}  // namespace gamelib

int32_t LoadModel(const char16_t*) { return -1; }
int32_t DuplicateModel(int32_t) { return -1; }
int32_t SetModelPosition(int32_t, Vec3) { return -1; }
Vec3 GetModelPosition(int32_t) { return {}; }
int32_t SetModelRotation(int32_t, Vec3) { return -1; }
Vec3 GetModelRotation(int32_t) { return {}; }
