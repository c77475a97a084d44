// Triangulation, normals and mesh assembly shared by the MQO and X parsers.
#include "mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gamelib {
namespace {

// Twice the signed area of the 2D triangle (a, b, c).
double Cross2(const std::array<double, 2>& a, const std::array<double, 2>& b,
              const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Yields count - 2 triangles, the same number as ear clipping, all sharing corner 0: five corners
// give 0 1 2, 0 2 3, 0 3 4. Fewer than three corners add nothing.
void Fan(std::size_t count, std::vector<uint32_t>& out) {
  for (std::size_t i = 1; i + 1 < count; ++i) {
    out.push_back(0);
    out.push_back(static_cast<uint32_t>(i));
    out.push_back(static_cast<uint32_t>(i + 1));
  }
}

}  // namespace

// Folds only A to Z, byte by byte and without the locale, so bytes of multi-byte characters must
// match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap and substr
  // would throw.
  return text.size() >= suffix.size() &&
         EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Sums one term per edge, the last edge closing back to point 0, so concave and slightly bent
// polygons still get a sensible average normal. For (0,0,0), (1,0,0), (0,1,0) only the middle edge
// adds to z, (1 - 0) * (0 + 1) = 1, giving (0, 0, 1).
Float3 PolygonNormal(const Float3* points, std::size_t count) {
  double n[3] = {0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const Float3& a = points[i];
    const Float3& b = points[(i + 1) % count];
    n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
    n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
    n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
  }
  // Newell's sum gives the right-hand-rule normal of the vertex order; with the cross
  // product formula unchanged that is the clockwise-front normal of a left-handed world.
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negated comparison so that a NaN length is caught too. TriangulatePolygon relies
  // on the exact zero result to recognise a polygon without a plane.
  if (!(length > 1e-20) || !std::isfinite(length)) return {0, 0, 0};
  return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
          static_cast<float>(n[2] / length)};
}

void TriangulatePolygon(const Float3* points, std::size_t count, std::vector<uint32_t>& out) {
  if (count < 3) return;
  // A triangle is emitted even when it has no area; no normal is needed for it.
  if (count == 3) {
    out.insert(out.end(), {0u, 1u, 2u});
    return;
  }
  const Float3 normal = PolygonNormal(points, count);
  // The corner limit also keeps the fixed arrays p2 and ring below within bounds.
  if (count > kMaxEarClipCorners || normal == Float3{0, 0, 0}) {
    Fan(count, out);
    return;
  }
  // Project onto the plane most facing the normal, keeping the orientation: ears are then
  // the corners turning the same way as the whole polygon.
  int drop = 0;
  for (int axis = 1; axis < 3; ++axis) {
    if (std::fabs(normal[axis]) > std::fabs(normal[drop])) drop = axis;
  }
  // Taking the axes in cyclic order keeps the handedness: dropping y (1) gives u = z (2) and v = x
  // (0).
  const int u = (drop + 1) % 3, v = (drop + 2) % 3;
  std::array<std::array<double, 2>, kMaxEarClipCorners> p2{};
  for (std::size_t i = 0; i < count; ++i) p2[i] = {points[i][u], points[i][v]};
  // Shoelace sum, twice the signed area. Its sign multiplies every Cross2 below, so one set of
  // tests serves both orientations.
  double area = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& a = p2[i];
    const auto& b = p2[(i + 1) % count];
    area += a[0] * b[1] - b[0] * a[1];
  }
  const double sign = area >= 0 ? 1.0 : -1.0;

  // The first `left` entries are the original indices of the corners not yet clipped, still in
  // polygon order.
  std::array<uint32_t, kMaxEarClipCorners> ring{};
  for (std::size_t i = 0; i < count; ++i) ring[i] = static_cast<uint32_t>(i);
  std::size_t left = count;
  // The caller may have earlier triangles in `out`; a failed attempt cuts back to here and leaves
  // those alone.
  const std::size_t firstOut = out.size();
  std::size_t sinceLastEar = 0;
  std::size_t i = 0;
  while (left > 3) {
    if (sinceLastEar > left) {  // no ear found in a whole turn: not a simple polygon
      out.resize(firstOut);
      Fan(count, out);
      return;
    }
    const std::size_t ip = (i + left - 1) % left, in = (i + 1) % left;
    const auto& a = p2[ring[ip]];
    const auto& b = p2[ring[i]];
    const auto& c = p2[ring[in]];
    // Strictly greater: a reflex corner, or one on a straight line between its neighbours, is no
    // ear.
    bool ear = Cross2(a, b, c) * sign > 0;
    for (std::size_t k = 0; ear && k < left; ++k) {
      if (k == ip || k == i || k == in) continue;
      const auto& q = p2[ring[k]];
      // A remaining corner inside (or on the edge of) the candidate spoils the ear.
      if (Cross2(a, b, q) * sign >= 0 && Cross2(b, c, q) * sign >= 0 &&
          Cross2(c, a, q) * sign >= 0) {
        ear = false;
      }
    }
    if (ear) {
      out.insert(out.end(), {ring[ip], ring[i], ring[in]});
      // Closes the gap left by corner i. With ring 0 1 2 3 4 and i = 1 it becomes 0 2 3 4, so i
      // already names the next corner, 2, and needs no step unless it ran off the end.
      std::copy(ring.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                ring.begin() + static_cast<std::ptrdiff_t>(left),
                ring.begin() + static_cast<std::ptrdiff_t>(i));
      --left;
      sinceLastEar = 0;
      if (i >= left) i = 0;
    } else {
      i = (i + 1) % left;
      ++sinceLastEar;
    }
  }
  // The last three corners need no test and bring the total to count - 2 triangles.
  out.insert(out.end(), {ring[0], ring[1], ring[2]});
}

std::size_t MeshAssembly::VertexHash::operator()(const Vertex& v) const {
  static_assert(sizeof(Vertex) % 4 == 0);
  uint32_t words[sizeof(Vertex) / 4];
  std::memcpy(words, &v, sizeof(Vertex));
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t w : words) h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

bool MeshAssembly::VertexEqual::operator()(const Vertex& a, const Vertex& b) const {
  return a.position == b.position && a.normal == b.normal && a.uv == b.uv && a.colour == b.colour;
}

bool AddMeshTriangle(MeshAssembly& assembly, int32_t material, const Vertex& a, const Vertex& b,
                     const Vertex& c) {
  // Slot 0 belongs to the default material -1, so material must not be below -1.
  const std::size_t slot = static_cast<std::size_t>(material + 1);
  if (assembly.byMaterial.size() <= slot) assembly.byMaterial.resize(slot + 1);
  for (const Vertex* vertex : {&a, &b, &c}) {
    // The candidate index is the vertex count before the push, which is where a new vertex lands;
    // for a known vertex the map keeps its old index.
    auto [it, added] =
        assembly.shared.try_emplace(*vertex, static_cast<uint32_t>(assembly.mesh.vertices.size()));
    if (added) {
      if (assembly.mesh.vertices.size() >= std::numeric_limits<uint32_t>::max()) return false;
      assembly.mesh.vertices.push_back(*vertex);
    }
    assembly.byMaterial[slot].push_back(it->second);
  }
  return true;
}

Mesh FinishMesh(MeshAssembly& assembly, int32_t frame) {
  Mesh mesh = std::move(assembly.mesh);
  mesh.frame = frame;
  std::size_t total = 0;
  for (const auto& list : assembly.byMaterial) total += list.size();
  mesh.indices.reserve(total);
  for (std::size_t slot = 0; slot < assembly.byMaterial.size(); ++slot) {
    const auto& list = assembly.byMaterial[slot];
    // Unused materials get no range. One triangle each in materials -1 and 1 gives two ranges,
    // first 0 and first 3, both with count 3.
    if (list.empty()) continue;
    Mesh::Range range;
    range.material = static_cast<int32_t>(slot) - 1;
    range.first = static_cast<uint32_t>(mesh.indices.size());
    range.count = static_cast<uint32_t>(list.size());
    mesh.indices.insert(mesh.indices.end(), list.begin(), list.end());
    mesh.ranges.push_back(range);
  }
  // The vertices were moved out while `shared` still holds their indices; clearing everything lets
  // the next mesh start from index 0.
  assembly = MeshAssembly{};
  return mesh;
}

void BindPose(const ModelData& data, std::vector<Mat4>& pose) {
  pose.resize(data.frames.size());
  for (std::size_t i = 0; i < data.frames.size(); ++i) {
    const Frame& frame = data.frames[i];
    // A parent is used only if its matrix is already computed in this pass; a frame whose parent
    // is not an earlier index is treated as a root.
    pose[i] = frame.parent >= 0 && static_cast<std::size_t>(frame.parent) < i
                  ? Multiply(pose[static_cast<std::size_t>(frame.parent)], frame.local)
                  : frame.local;
  }
}

void ComputeBounds(ModelData& data) {
  std::vector<Mat4> pose;
  BindPose(data, pose);
  bool any = false;
  Vec3 lo{}, hi{};
  for (const Mesh& mesh : data.meshes) {
    // Vertices of a mesh without a valid frame are taken as already in model space.
    const bool framed = mesh.frame >= 0 && static_cast<std::size_t>(mesh.frame) < pose.size();
    for (const Vertex& vertex : mesh.vertices) {
      Vec3 p{vertex.position[0], vertex.position[1], vertex.position[2]};
      if (framed) p = TransformPoint(pose[static_cast<std::size_t>(mesh.frame)], p);
      // The first vertex seeds both corners. Starting from zero would pull the origin into the
      // box: a model spanning x 5 to 8 would get a minimum of 0.
      if (!any) {
        lo = hi = p;
        any = true;
      }
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  data.boundsMin = lo;
  data.boundsMax = hi;
}

}  // namespace gamelib
