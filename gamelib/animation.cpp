// Animation attachments and the frame pose they give. (Attachments land with the X parser;
// until then only the bind pose is computed.)
#include "gamelib.h"
#include "mesh_builder.h"
#include "model_data.h"

namespace gamelib {
void UpdateFramePose(ModelInstance& instance) { BindPose(*instance.data, instance.framePose); }
}  // namespace gamelib

int32_t AttachAnimation(int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t DetachAnimation(int32_t, int32_t) { return -1; }
int32_t SetAnimationTime(int32_t, int32_t, float) { return -1; }
float GetAnimationLength(int32_t, int32_t) { return -1.0f; }
