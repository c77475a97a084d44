// Collision: a world-space snapshot of a model's triangles bucketed into a uniform grid, and
// segment tests that walk only the cells the segment crosses (3D DDA).
//
// Hits are closed: a segment through an edge or a vertex hits every triangle that has it, so
// a car standing exactly on the joint of two track pieces finds both. Each triangle is filed
// in every cell its slightly padded bounds touch, so a point on a cell face sees the
// triangles of both neighbours.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "gamelib.h"
#include "model_data.h"

namespace gamelib {

using F3 = std::array<float, 3>;

struct CollisionGrid {
  struct Triangle {
    F3 v0, e1, e2;  // v0, v1 - v0, v2 - v0 in world space
  };
  int32_t frame = -1;
  std::vector<Triangle> triangles;
  F3 lo{}, hi{};  // the grid's box (the triangles' bounds, padded)
  std::array<int32_t, 3> cells{1, 1, 1};
  F3 cellSize{}, inverseCell{};
  std::vector<uint32_t> cellStart;  // cells + 1 offsets into cellTriangles
  std::vector<uint32_t> cellTriangles;
};

namespace {

constexpr float kBarycentricSlack = 1e-5f;  // closes the triangle over its edges
constexpr float kSegmentSlack = 1e-6f;      // closes the segment at its ends
constexpr std::size_t kMaxCells = std::size_t{1} << 22;
constexpr std::size_t kMaxEntries = std::size_t{1} << 26;

F3 Sub(const F3& a, const F3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
F3 Cross(const F3& a, const F3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const F3& a, const F3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
F3 ToF3(Vec3 v) { return {v.x, v.y, v.z}; }

// Segment origin + t * dir, t in [0, 1], against a triangle (Moller-Trumbore, both sides).
[[gnu::always_inline]] inline bool HitTriangle(const F3& origin, const F3& dir,
                                               const CollisionGrid::Triangle& tri, float& t) {
  const F3 p = Cross(dir, tri.e2);
  const float det = Dot(tri.e1, p);
  if (det == 0.0f || !std::isfinite(det)) return false;  // parallel, or a degenerate segment
  const float inv = 1.0f / det;
  const F3 s = Sub(origin, tri.v0);
  const float u = Dot(s, p) * inv;
  if (u < -kBarycentricSlack || u > 1.0f + kBarycentricSlack) return false;
  const F3 q = Cross(s, tri.e1);
  const float v = Dot(dir, q) * inv;
  if (v < -kBarycentricSlack || u + v > 1.0f + kBarycentricSlack) return false;
  const float hit = Dot(tri.e2, q) * inv;
  if (hit < -kSegmentSlack || hit > 1.0f + kSegmentSlack) return false;
  t = std::clamp(hit, 0.0f, 1.0f);
  return true;
}

bool Degenerate(const CollisionGrid::Triangle& tri) {
  const F3 n = Cross(tri.e1, tri.e2);
  const float area2 = Dot(n, n);
  return !(area2 > 0.0f) || !std::isfinite(area2);
}

SegmentHit MakeHit(const F3& origin, const F3& dir, float t, const CollisionGrid::Triangle& tri,
                   std::size_t index) {
  SegmentHit hit;
  hit.HitFlag = 1;
  hit.Position = {origin[0] + dir[0] * t, origin[1] + dir[1] * t, origin[2] + dir[2] * t};
  F3 n = Cross(tri.e1, tri.e2);
  const float length = std::sqrt(Dot(n, n));
  if (length > 0) n = {n[0] / length, n[1] / length, n[2] / length};
  hit.Normal = {n[0], n[1], n[2]};
  hit.Triangle = static_cast<int32_t>(index);
  return hit;
}

bool FrameIsValid(const ModelInstance& instance, int32_t frame) {
  return frame == -1 ||
         (frame >= 0 && static_cast<std::size_t>(frame) < instance.data->frames.size());
}

// Calls f(triangle) for every triangle of the instance as placed now (pose included),
// optionally only the meshes of one frame. Allocates nothing.
template <typename F>
void ForEachWorldTriangle(const ModelInstance& instance, int32_t frame, F&& f) {
  const Mat4 world = ModelWorldMatrix(instance);
  for (const Mesh& mesh : instance.data->meshes) {
    if (frame >= 0 && mesh.frame != frame) continue;
    Mat4 m = world;
    if (mesh.frame >= 0 && static_cast<std::size_t>(mesh.frame) < instance.framePose.size()) {
      m = Multiply(world, instance.framePose[static_cast<std::size_t>(mesh.frame)]);
    }
    const std::size_t vertexCount = mesh.vertices.size();
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
      if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
      const auto point = [&](uint32_t k) {
        const auto& p = mesh.vertices[k].position;
        return ToF3(TransformPoint(m, Vec3{p[0], p[1], p[2]}));
      };
      const F3 a = point(ia), b = point(ib), c = point(ic);
      f(CollisionGrid::Triangle{a, Sub(b, a), Sub(c, a)});
    }
  }
}

int32_t CellIndex(const CollisionGrid& grid, float value, int axis) {
  const float cell = (value - grid.lo[axis]) * grid.inverseCell[axis];
  if (!(cell > 0.0f)) return 0;  // also NaN
  const int32_t last = grid.cells[axis] - 1;
  if (cell >= static_cast<float>(last)) return last;
  return static_cast<int32_t>(cell);
}

SegmentHit TestGrid(const CollisionGrid& grid, const F3& origin, const F3& end) {
  const F3 dir = Sub(end, origin);
  // Clip the segment to the grid's box.
  float t0 = 0.0f, t1 = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (dir[axis] == 0.0f) {
      if (origin[axis] < grid.lo[axis] || origin[axis] > grid.hi[axis]) return {};
      continue;
    }
    const float inv = 1.0f / dir[axis];
    float a = (grid.lo[axis] - origin[axis]) * inv, b = (grid.hi[axis] - origin[axis]) * inv;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (!(t0 <= t1)) return {};
  }
  std::array<int32_t, 3> cell{}, step{};
  F3 tMax{}, tDelta{};
  const float tc = t0;
  for (int axis = 0; axis < 3; ++axis) {
    cell[axis] = CellIndex(grid, origin[axis] + dir[axis] * tc, axis);
    if (dir[axis] > 0.0f) {
      step[axis] = 1;
      tDelta[axis] = grid.cellSize[axis] / dir[axis];
      tMax[axis] = (grid.lo[axis] + static_cast<float>(cell[axis] + 1) * grid.cellSize[axis] -
                    origin[axis]) /
                   dir[axis];
    } else if (dir[axis] < 0.0f) {
      step[axis] = -1;
      tDelta[axis] = -grid.cellSize[axis] / dir[axis];
      tMax[axis] =
          (grid.lo[axis] + static_cast<float>(cell[axis]) * grid.cellSize[axis] - origin[axis]) /
          dir[axis];
    } else {
      step[axis] = 0;
      tDelta[axis] = tMax[axis] = std::numeric_limits<float>::infinity();
    }
  }
  float best = std::numeric_limits<float>::infinity();
  std::size_t bestIndex = 0;
  // Each step moves one cell along one axis, so a walk is at most the sum of the counts.
  const int32_t maxSteps = grid.cells[0] + grid.cells[1] + grid.cells[2] + 3;
  for (int32_t steps = 0; steps < maxSteps; ++steps) {
    const std::size_t index =
        (static_cast<std::size_t>(cell[2]) * static_cast<std::size_t>(grid.cells[1]) +
         static_cast<std::size_t>(cell[1])) *
            static_cast<std::size_t>(grid.cells[0]) +
        static_cast<std::size_t>(cell[0]);
    for (uint32_t k = grid.cellStart[index]; k < grid.cellStart[index + 1]; ++k) {
      const uint32_t tri = grid.cellTriangles[k];
      float t;
      if (HitTriangle(origin, dir, grid.triangles[tri], t) &&
          (t < best || (t == best && tri < bestIndex))) {
        best = t;
        bestIndex = tri;
      }
    }
    int axis = 0;
    if (tMax[1] < tMax[axis]) axis = 1;
    if (tMax[2] < tMax[axis]) axis = 2;
    const float leave = tMax[axis];
    // A hit inside the cells walked so far is the nearest: later cells lie further on.
    if (best <= leave || leave > t1) break;
    cell[axis] += step[axis];
    if (cell[axis] < 0 || cell[axis] >= grid.cells[axis]) break;
    tMax[axis] += tDelta[axis];
  }
  if (best > 1.0f) return {};
  return MakeHit(origin, dir, best, grid.triangles[bestIndex], bestIndex);
}

SegmentHit TestDirect(const ModelInstance& instance, int32_t frame, const F3& origin,
                      const F3& end) {
  const F3 dir = Sub(end, origin);
  float best = std::numeric_limits<float>::infinity();
  CollisionGrid::Triangle bestTriangle{};
  std::size_t index = 0, bestIndex = 0;
  ForEachWorldTriangle(instance, frame, [&](const CollisionGrid::Triangle& tri) {
    if (!Degenerate(tri)) {
      float t;
      if (HitTriangle(origin, dir, tri, t) && t < best) {
        best = t;
        bestTriangle = tri;
        bestIndex = index;
      }
      ++index;  // numbered as a grid would number them
    }
  });
  if (best > 1.0f) return {};
  return MakeHit(origin, dir, best, bestTriangle, bestIndex);
}

// The triangle's shadow on the x-z plane against the padded x-z rectangles of cell columns,
// by separating axes: the grid's x and z (its bounds, already) and the three edge normals,
// whose projections are worked out once per triangle. Conservative for 3D.
struct ShadowTest {
  std::array<float, 3> nx{}, nz{}, lo{}, hi{}, radius{};
  int edges = 0;
};

ShadowTest MakeShadowTest(const CollisionGrid& grid, const CollisionGrid::Triangle& tri,
                          float slack) {
  ShadowTest test;
  const float px[3] = {tri.v0[0], tri.v0[0] + tri.e1[0], tri.v0[0] + tri.e2[0]};
  const float pz[3] = {tri.v0[2], tri.v0[2] + tri.e1[2], tri.v0[2] + tri.e2[2]};
  const float hx = grid.cellSize[0] * 0.5f + slack, hz = grid.cellSize[2] * 0.5f + slack;
  for (int e = 0; e < 3; ++e) {
    const int a = e, b = (e + 1) % 3;
    const float nx = -(pz[b] - pz[a]), nz = px[b] - px[a];
    if (nx == 0.0f && nz == 0.0f) continue;
    float mn = px[0] * nx + pz[0] * nz, mx = mn;
    for (int k = 1; k < 3; ++k) {
      const float d = px[k] * nx + pz[k] * nz;
      mn = std::min(mn, d);
      mx = std::max(mx, d);
    }
    const auto i = static_cast<std::size_t>(test.edges++);
    test.nx[i] = nx;
    test.nz[i] = nz;
    test.lo[i] = mn;
    test.hi[i] = mx;
    // Rounding of the projections grows with the coordinates: a little more room.
    const float scale = std::fabs(nx) + std::fabs(nz);
    test.radius[i] =
        hx * std::fabs(nx) + hz * std::fabs(nz) + 1e-6f * scale * (std::fabs(mn) + std::fabs(mx));
  }
  return test;
}

bool ColumnMeetsShadow(const CollisionGrid& grid, const ShadowTest& test, int32_t x, int32_t z) {
  const float cx = grid.lo[0] + (static_cast<float>(x) + 0.5f) * grid.cellSize[0];
  const float cz = grid.lo[2] + (static_cast<float>(z) + 0.5f) * grid.cellSize[2];
  for (int e = 0; e < test.edges; ++e) {
    const auto i = static_cast<std::size_t>(e);
    const float c = cx * test.nx[i] + cz * test.nz[i];
    if (test.lo[i] - c > test.radius[i] || c - test.hi[i] > test.radius[i]) return false;
  }
  return true;
}

bool BuildGrid(const ModelInstance& instance, int32_t frame, const std::array<int32_t, 3>& cells,
               CollisionGrid& grid) {
  grid.frame = frame;
  ForEachWorldTriangle(instance, frame, [&](const CollisionGrid::Triangle& tri) {
    if (!Degenerate(tri)) grid.triangles.push_back(tri);
  });
  grid.cells = cells;
  F3 lo{0, 0, 0}, hi{0, 0, 0};
  for (std::size_t i = 0; i < grid.triangles.size(); ++i) {
    const auto& t = grid.triangles[i];
    for (int axis = 0; axis < 3; ++axis) {
      const float a = t.v0[axis], b = a + t.e1[axis], c = a + t.e2[axis];
      const float mn = std::min({a, b, c}), mx = std::max({a, b, c});
      lo[axis] = i == 0 ? mn : std::min(lo[axis], mn);
      hi[axis] = i == 0 ? mx : std::max(hi[axis], mx);
    }
  }
  // Padding keeps flat models (a track is flat in y) from having cells of zero size and
  // gives boundary points room on both sides.
  float extent = 0;
  for (int axis = 0; axis < 3; ++axis) extent = std::max(extent, hi[axis] - lo[axis]);
  const float pad = std::max(1e-3f, extent * 1e-5f);
  for (int axis = 0; axis < 3; ++axis) {
    grid.lo[axis] = lo[axis] - pad;
    grid.hi[axis] = hi[axis] + pad;
    grid.cellSize[axis] = (grid.hi[axis] - grid.lo[axis]) / static_cast<float>(cells[axis]);
    grid.inverseCell[axis] = 1.0f / grid.cellSize[axis];
  }
  const std::size_t cellCount = static_cast<std::size_t>(cells[0]) *
                                static_cast<std::size_t>(cells[1]) *
                                static_cast<std::size_t>(cells[2]);
  grid.cellStart.assign(cellCount + 1, 0);
  // Two passes: count per cell, then fill; each triangle goes into every cell that its
  // bounds, padded by a little, overlap.
  const float slack = pad * 0.5f;
  const auto cellRange = [&](const CollisionGrid::Triangle& t, std::array<int32_t, 3>& from,
                             std::array<int32_t, 3>& to) {
    for (int axis = 0; axis < 3; ++axis) {
      const float a = t.v0[axis], b = a + t.e1[axis], c = a + t.e2[axis];
      from[axis] = CellIndex(grid, std::min({a, b, c}) - slack, axis);
      to[axis] = CellIndex(grid, std::max({a, b, c}) + slack, axis);
    }
  };
  std::size_t entries = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < grid.triangles.size(); ++i) {
      const CollisionGrid::Triangle& tri = grid.triangles[i];
      std::array<int32_t, 3> from{}, to{};
      cellRange(tri, from, to);
      const ShadowTest shadow = MakeShadowTest(grid, tri, slack);
      for (int32_t z = from[2]; z <= to[2]; ++z) {
        for (int32_t x = from[0]; x <= to[0]; ++x) {
          // Long diagonal triangles (rails round a curve) have bounds far wider than
          // themselves: file them only in the columns their x-z shadow really meets.
          if (!ColumnMeetsShadow(grid, shadow, x, z)) continue;
          for (int32_t y = from[1]; y <= to[1]; ++y) {
            const std::size_t index =
                (static_cast<std::size_t>(z) * static_cast<std::size_t>(cells[1]) +
                 static_cast<std::size_t>(y)) *
                    static_cast<std::size_t>(cells[0]) +
                static_cast<std::size_t>(x);
            if (pass == 0) {
              ++grid.cellStart[index + 1];
              if (++entries > kMaxEntries) return false;
            } else {
              grid.cellTriangles[grid.cellStart[index]++] = static_cast<uint32_t>(i);
            }
          }
        }
      }
    }
    if (pass == 0) {
      for (std::size_t c = 0; c < cellCount; ++c) grid.cellStart[c + 1] += grid.cellStart[c];
      grid.cellTriangles.resize(entries);
    } else {
      // The fill moved each start to the next cell's start: shift back by one cell.
      for (std::size_t c = cellCount; c > 0; --c) grid.cellStart[c] = grid.cellStart[c - 1];
      grid.cellStart[0] = 0;
    }
  }
  return true;
}

}  // namespace
}  // namespace gamelib

int32_t BuildCollisionGrid(int32_t model, int32_t frame, int32_t cellsX, int32_t cellsY,
                           int32_t cellsZ) {
  gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr || !gamelib::FrameIsValid(*instance, frame)) return -1;
  if (cellsX < 1 || cellsY < 1 || cellsZ < 1 || cellsX > 1024 || cellsY > 1024 || cellsZ > 1024) {
    return -1;
  }
  const std::array<int32_t, 3> cells{cellsX, cellsY, cellsZ};
  if (static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsY) *
          static_cast<std::size_t>(cellsZ) >
      gamelib::kMaxCells) {
    return -1;
  }
  try {
    auto grid = std::make_shared<gamelib::CollisionGrid>();
    if (!gamelib::BuildGrid(*instance, frame, cells, *grid)) {
      std::fprintf(stderr, "gamelib: collision grid of model %d too large\n", model);
      return -1;
    }
    instance->collision = std::move(grid);
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

SegmentHit TestSegment(int32_t model, int32_t frame, Vec3 start, Vec3 end) {
  const gamelib::ModelInstance* instance = gamelib::FindModel(model);
  if (instance == nullptr || !gamelib::FrameIsValid(*instance, frame)) return {};
  const gamelib::F3 a = gamelib::ToF3(start), b = gamelib::ToF3(end);
  if (instance->collision && instance->collision->frame == frame) {
    return gamelib::TestGrid(*instance->collision, a, b);
  }
  return gamelib::TestDirect(*instance, frame, a, b);
}
