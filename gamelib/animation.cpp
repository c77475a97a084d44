// Animation attachments and the frame pose they give: keys sampled at the attachment's time
// (rotations slerped, scales and positions lerped, matrices lerped per element) and composed
// down the frame hierarchy into ModelInstance::framePose, which drawing and collision use.
#include <algorithm>
#include <cmath>
#include <new>

#include "gamelib.h"
#include "mesh_builder.h"
#include "model_data.h"

namespace gamelib {
namespace {

using Quat = std::array<float, 4>;  // w, x, y, z

template <typename Key>
void Bracket(const std::vector<Key>& keys, float time, const Key*& a, const Key*& b, float& f) {
  // keys is non-empty and sorted by time. Before the first key: the first; after the last:
  // the last (the end pose).
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Key& k) { return t < k.time; });
  if (next == keys.begin()) {
    a = b = &keys.front();
    f = 0;
  } else if (next == keys.end()) {
    a = b = &keys.back();
    f = 0;
  } else {
    a = &*(next - 1);
    b = &*next;
    const float span = b->time - a->time;
    f = span > 0 ? std::clamp((time - a->time) / span, 0.0f, 1.0f) : 0.0f;
  }
}

std::array<float, 3> Lerp3(const std::array<float, 3>& a, const std::array<float, 3>& b, float f) {
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

Quat Normalised(Quat q) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(length > 1e-20f)) return {1, 0, 0, 0};
  for (float& c : q) c /= length;
  return q;
}

Quat Slerp(const Quat& a, Quat b, float f) {
  float cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  if (cosine < 0) {  // the shorter way round
    cosine = -cosine;
    for (float& c : b) c = -c;
  }
  float wa = 1 - f, wb = f;
  if (cosine < 0.9995f) {
    const float angle = std::acos(std::min(cosine, 1.0f));
    const float sine = std::sin(angle);
    wa = std::sin((1 - f) * angle) / sine;
    wb = std::sin(f * angle) / sine;
  }
  return Normalised(
      {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]});
}

// Column-vector rotation matrix of a unit quaternion (the transpose of D3DX's row-vector one,
// which is the same sixteen numbers in memory).
std::array<float, 9> QuatToRotation(const Quat& q) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  // Stored by column: r[col * 3 + row].
  return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
          2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
          2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
}

// The local matrix of an animated frame at `time`; parts without keys come from `bind`.
Mat4 SampleTrack(const AnimationTrack& track, const Mat4& bind, float time) {
  if (!track.matrices.empty()) {
    const AnimationTrack::MatrixKey *a, *b;
    float f;
    Bracket(track.matrices, time, a, b, f);
    Mat4 m;
    for (std::size_t i = 0; i < 16; ++i) m.m[i] = a->m.m[i] + (b->m.m[i] - a->m.m[i]) * f;
    return m;
  }
  // Split the bind matrix into position, rotation (unit columns) and scale (column lengths).
  std::array<float, 3> position{bind.m[12], bind.m[13], bind.m[14]};
  std::array<float, 3> scale{};
  std::array<float, 9> rotation{};
  for (std::size_t col = 0; col < 3; ++col) {
    const float* c = &bind.m[col * 4];
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    scale[col] = length;
    for (std::size_t row = 0; row < 3; ++row) {
      rotation[col * 3 + row] = length > 0 ? c[row] / length : (row == col ? 1.0f : 0.0f);
    }
  }
  const AnimationTrack::VectorKey *va, *vb;
  float f;
  if (!track.positions.empty()) {
    Bracket(track.positions, time, va, vb, f);
    position = Lerp3(va->v, vb->v, f);
  }
  if (!track.scales.empty()) {
    Bracket(track.scales, time, va, vb, f);
    scale = Lerp3(va->v, vb->v, f);
  }
  if (!track.rotations.empty()) {
    const AnimationTrack::RotationKey *ra, *rb;
    Bracket(track.rotations, time, ra, rb, f);
    rotation = QuatToRotation(Slerp(Normalised(ra->q), Normalised(rb->q), f));
  }
  Mat4 m;  // position * rotation * scale
  for (std::size_t col = 0; col < 3; ++col) {
    for (std::size_t row = 0; row < 3; ++row) {
      m.m[col * 4 + row] = rotation[col * 3 + row] * scale[col];
    }
  }
  m.m[12] = position[0];
  m.m[13] = position[1];
  m.m[14] = position[2];
  return m;
}

const Attachment* FindAttachment(const ModelInstance& instance, int32_t attachment) {
  if (attachment < 0 || static_cast<std::size_t>(attachment) >= instance.attachments.size()) {
    return nullptr;
  }
  const Attachment& a = instance.attachments[static_cast<std::size_t>(attachment)];
  return a.animation >= 0 ? &a : nullptr;
}

}  // namespace

void UpdateFramePose(ModelInstance& instance) {
  const ModelData& data = *instance.data;
  std::vector<Mat4>& pose = instance.framePose;
  if (pose.size() != data.frames.size()) pose.resize(data.frames.size());
  // Local matrices first (bind, then each attachment's tracks in attachment order), then
  // down the hierarchy: parents come before their children.
  for (std::size_t i = 0; i < data.frames.size(); ++i) pose[i] = data.frames[i].local;
  for (const Attachment& attachment : instance.attachments) {
    if (attachment.animation < 0) continue;
    const AnimationSet& set = data.animations[static_cast<std::size_t>(attachment.animation)];
    for (const AnimationTrack& track : set.tracks) {
      const auto frame = static_cast<std::size_t>(track.frame);
      if (frame >= pose.size()) continue;
      pose[frame] = SampleTrack(track, data.frames[frame].local, attachment.time);
    }
  }
  for (std::size_t i = 0; i < data.frames.size(); ++i) {
    const int32_t parent = data.frames[i].parent;
    if (parent >= 0 && static_cast<std::size_t>(parent) < i) {
      pose[i] = Multiply(pose[static_cast<std::size_t>(parent)], pose[i]);
    }
  }
}

}  // namespace gamelib

int32_t AttachAnimation(int32_t model, int32_t animation, int32_t source, int32_t /*options*/) {
  gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr || source != -1 || animation < 0 ||
      static_cast<std::size_t>(animation) >= instance->data->animations.size()) {
    return -1;
  }
  auto& attachments = instance->attachments;
  // Reuse a detached slot so switching animations does not grow the list.
  auto slot = std::find_if(attachments.begin(), attachments.end(),
                           [](const gamelib::Attachment& a) { return a.animation < 0; });
  try {
    if (slot == attachments.end()) {
      if (attachments.size() >= 1024) return -1;
      slot = attachments.insert(attachments.end(), gamelib::Attachment{});
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  slot->animation = animation;
  slot->time = 0.0f;
  gamelib::UpdateFramePose(*instance);
  return static_cast<int32_t>(slot - attachments.begin());
}

int32_t DetachAnimation(int32_t model, int32_t attachment) {
  gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr || gamelib::FindAttachment(*instance, attachment) == nullptr) {
    return -1;
  }
  instance->attachments[static_cast<std::size_t>(attachment)] = gamelib::Attachment{};
  gamelib::UpdateFramePose(*instance);
  return 0;
}

int32_t SetAnimationTime(int32_t model, int32_t attachment, float time) {
  gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr || gamelib::FindAttachment(*instance, attachment) == nullptr) {
    return -1;
  }
  gamelib::Attachment& a = instance->attachments[static_cast<std::size_t>(attachment)];
  const float length = instance->data->animations[static_cast<std::size_t>(a.animation)].length;
  // Past the end: the end pose. Before the start (or NaN): the start pose.
  a.time = time > 0 ? std::min(time, length) : 0.0f;
  gamelib::UpdateFramePose(*instance);
  return 0;
}

float GetAnimationLength(int32_t model, int32_t attachment) {
  const gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr) return -1.0f;
  const gamelib::Attachment* a = gamelib::FindAttachment(*instance, attachment);
  if (a == nullptr) return -1.0f;
  return instance->data->animations[static_cast<std::size_t>(a->animation)].length;
}
