// Shared by the model parsers: polygon triangulation, face normals and a mesh assembler that
// shares equal vertices and groups triangles by material. Internal to the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model_data.h"

namespace gamelib {

using Float3 = std::array<float, 3>;

// Unit normal of a polygon by Newell's method, pointing to the side from which the vertices
// run clockwise in the left-handed world (for a triangle: cross(b - a, c - a)). Zero for a
// degenerate polygon.
Float3 PolygonNormal(const Float3* points, std::size_t count);

// Splits a simple polygon (points in order, any orientation) into triangles by ear clipping,
// appending corner indices (0..count-1) in the polygon's own orientation to `out`. Polygons
// above kMaxEarClipCorners, and polygons ear clipping cannot finish (self-intersecting,
// degenerate), fall back to a fan. Fewer than 3 points give nothing.
constexpr std::size_t kMaxEarClipCorners = 64;
void TriangulatePolygon(const Float3* points, std::size_t count, std::vector<uint32_t>& out);

// Builds one Mesh: AddMeshTriangle shares identical vertices; FinishMesh orders the triangles
// into one range per material (the default material -1 first, then by index).
struct MeshAssembly {
  Mesh mesh;
  std::vector<std::vector<uint32_t>> byMaterial;  // [material + 1] -> indices
  struct VertexHash {
    std::size_t operator()(const Vertex& v) const;
  };
  struct VertexEqual {
    bool operator()(const Vertex& a, const Vertex& b) const;
  };
  std::unordered_map<Vertex, uint32_t, VertexHash, VertexEqual> shared;
};
// false when the mesh would exceed 2^32 - 1 vertices.
bool AddMeshTriangle(MeshAssembly& assembly, int32_t material, const Vertex& a, const Vertex& b,
                     const Vertex& c);
Mesh FinishMesh(MeshAssembly& assembly, int32_t frame);

// Model-space matrix of every frame in the bind pose (parents come before children).
void BindPose(const ModelData& data, std::vector<Mat4>& pose);
// Sets data.boundsMin/Max from every vertex in the bind pose; zero for a model without any.
void ComputeBounds(ModelData& data);

// Case-insensitive ASCII comparison for keywords.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace gamelib
