// Metasequoia text model (.mqo) parser: bytes in, ModelData out. Internal to the library.
//
// Coordinates. Metasequoia's space is right-handed (y up); the library's world is
// left-handed (y up, +x right when looking along +z). The conversion happens here and only
// here: a file vertex (x, y, z) becomes the model-space point (x, y, -z), and every face's
// vertex order is reversed. A file face lists its vertices clockwise as seen from its front
// in the file's own space; after the conversion it is clockwise seen from the front in the
// world too, as ModelData expects.
//
// Writing a file for this convention (the data generator does): put a world point (x, y, z)
// at file (x, y, -z) and list each face counter-clockwise as seen from its front in world
// coordinates. Example: a floor square facing +y over world x 0..1, z 0..1 is
//   vertex 4 { 0 0 0  1 0 0  1 0 -1  0 0 -1 }   face 1 { 4 V(0 1 2 3) }
// UVs keep Metasequoia's top-left origin (as images are stored), unchanged.
//
// What is read: the header and "Format Text Ver 1.x" (Compress and other major versions are
// refused), CodePage (utf8; anything else means Shift_JIS), Material (fields in any order),
// Object (visible, facet, shading, mirror/mirror_axis, vertex, BVertex, face with V, M, UV,
// COL). Everything else is skipped by its line or its braces. One Mesh (frame -1) holds the
// whole model with one index range per material used; no frames, no animations.

#pragma once

#include <string>
#include <string_view>

#include "model_data.h"

namespace gamelib {

// false, with a one-line reason ("line 12: face index 9 out of range") in `error`, when the
// bytes are not a model this parser can use; `out` is then unspecified. `path` is the file's
// path, used to resolve texture names beside it.
bool ParseMqo(std::string_view bytes, const std::string& path, ModelData& out, std::string& error);

}  // namespace gamelib
