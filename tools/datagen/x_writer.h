// Writes an animated model as DirectX text (.x, "xof 0303txt 0032"): a frame hierarchy with a
// mesh per frame, and animation sets of matrix keys. DirectX's space is left-handed like the
// generator's, so coordinates and corner order go out unchanged.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh.h"

namespace datagen {

// A frame's transform for row vectors, as .x stores it: where the frame's x, y and z axes and
// its origin land in the parent's space.
struct Xform {
  V3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  V3 origin{};
};
Xform Translation(V3 t);
// Turns the frame about its own axis through its origin (right-hand rule in the numbers:
// a positive angle about +z takes +x towards +y), then moves it to `origin`.
Xform RotationAbout(V3 axis, double radians, V3 origin);
Xform Scaled(double s, V3 origin);

struct XFrame {
  std::string name;
  int32_t parent = -1;  // an earlier frame, or -1 for a root
  Xform local;
  Mesh mesh;  // no faces: a frame without a mesh
};

struct XKey {
  int32_t tick = 0;
  Xform pose;  // the frame's transform at that tick, in place of its bind pose
};

struct XTrack {
  std::string frame;
  std::vector<XKey> keys;  // ascending ticks
};

struct XAnimationSet {
  std::string name;
  std::vector<XTrack> tracks;
};

struct XModel {
  std::vector<Material> materials;  // faces' material indices point here
  std::vector<XFrame> frames;
  int32_t ticksPerSecond = 60;
  std::vector<XAnimationSet> animations;
  size_t TriangleCount() const;
};

std::string XText(const XModel& model);

}  // namespace datagen
