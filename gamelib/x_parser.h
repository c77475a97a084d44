// DirectX text model (.x) parser: bytes in, ModelData out. Internal to the library.
//
// .x files are left-handed with y up, as the library's world is: positions, faces (clockwise
// seen from the front) and matrices are taken as they stand. A FrameTransformMatrix's sixteen
// numbers are stored in file order, which is Mat4's layout (translation in 12..14).
//
// Animation keys: type 0 rotation as a quaternion written w, x, y, z (for a turn by angle a
// about the unit axis n: w = cos(a/2), (x, y, z) = sin(a/2) n, turning the same way as the
// matrix D3DX builds from it: a positive a about +y takes +x towards -z); 1 scale (x, y, z);
// 2 position (x, y, z); 3 and 4 a full matrix of sixteen numbers. A frame's animated local
// matrix is position * rotation * scale; a part without keys keeps the bind pose's. Times
// are the file's ticks; AnimTicksPerSecond is read and not used. AnimationSets are numbered
// in file order from 0, empty sets included; a set's length is its last key time.
//
// What is read: the "xof 03xxtxt 0032|0064" header (binary and compressed files are
// refused), // and # comments, template (skipped), Frame (nesting capped at kMaxFrameDepth),
// FrameTransformMatrix, Mesh (n-gon faces), MeshNormals, MeshTextureCoords,
// MeshVertexColors, MeshMaterialList with inline or referenced Material (faceColor, power,
// specularColor, emissiveColor, TextureFilename), AnimTicksPerSecond, AnimationSet,
// Animation with its {Frame} reference and AnimationKey. Other blocks (skin weights, header,
// options) are skipped by their braces. Every count is checked against the bytes left and
// every index against its count.

#pragma once

#include <string>
#include <string_view>

#include "model_data.h"

namespace gamelib {

constexpr int kMaxFrameDepth = 64;

// false, with a one-line reason in `error`, when the bytes are not a text .x model this parser
// can use. `path` is the file's path, used to resolve texture names beside it.
bool ParseX(std::string_view bytes, const std::string& path, ModelData& out, std::string& error);

}  // namespace gamelib
