// Ground and tunnel geometry.

#include "scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "track.h"

namespace datagen {

namespace {

// Distance from (x, z) to the nearest track centre line of the layout.
double DistanceToTrack(double x, double z) {
  auto segment = [&](double x0, double x1, double zl) {  // a straight along x
    double cx = std::clamp(x, x0, x1);
    return std::hypot(x - cx, z - zl);
  };
  auto arc = [&](double cx, double cz) { return std::fabs(std::hypot(x - cx, z - cz) - 200.0); };
  double d = 1e9;
  d = std::min(d, segment(-300, 700, 0));
  d = std::min(d, segment(100, 700, 400));
  d = std::min(d, std::hypot(x + 500, z - std::clamp(z, 200.0, 600.0)));
  d = std::min(d, segment(-1300, 1700, -45));
  d = std::min(d, segment(-1300, 1700, -445));
  for (auto [cx, cz] : {std::pair{700.0, 200.0},
                        {-300.0, 200.0},
                        {-300.0, 600.0},
                        {100.0, 600.0},
                        {1700.0, -245.0},
                        {-1300.0, -245.0}})
    d = std::min(d, arc(cx, cz));  // whole circles: a little more room than the quarters need
  return d;
}

// Trees scattered round the layout for depth in the fixed and on-board views: clear of the
// track, the crossing's road, the tunnels and the two fixed cameras' spots.
void Trees(Mesh& mesh, int32_t leaves, int32_t darkLeaves, int32_t trunk) {
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // 0..1
  };
  // Groves of a few trees each, round centres picked at random.
  int32_t placed = 0;
  double gx = 0, gz = 0;
  for (int32_t attempt = 0; attempt < 6000 && placed < 150; ++attempt) {
    if (attempt % 40 == 0) {
      gx = -2000 + 4400 * next();
      gz = -1200 + 2700 * next();
    }
    double a = 2 * std::numbers::pi * next(), d = 70 * std::sqrt(next());
    double x = gx + d * std::cos(a), z = gz + d * std::sin(a);
    double size = 0.8 + 0.7 * next();
    bool dark = next() < 0.4;
    if (DistanceToTrack(x, z) < 45 + 10 * size) continue;
    if (x > 330 && x < 470 && z > 150 && z < 1050) continue;  // the crossing's road
    if (std::hypot(x, z + 15) < 120 || std::hypot(x - 400, z - 370) < 120) continue;
    if (z > -160 && z < 80 && (std::fabs(x - 1600) < 180 || std::fabs(x + 1200) < 180)) continue;
    if (attempt % 40 >= 8) continue;  // at most eight tries a grove
    double h = 34 * size, r = 10 * size;
    V3 base{x, kGroundLevel, z};
    Cylinder(mesh, base, base + V3{0, h * 0.3, 0}, 1.6 * size, 4, trunk, false, false);
    // A cone of leaves: six sides up to a point.
    const int32_t sides = 6;
    V3 top = base + V3{0, h, 0};
    for (int32_t i = 0; i < sides; ++i) {
      double a0 = 2 * std::numbers::pi * i / sides, a1 = 2 * std::numbers::pi * (i + 1) / sides;
      V3 p0 = base + V3{r * std::cos(a0), h * 0.25, r * std::sin(a0)};
      V3 p1 = base + V3{r * std::cos(a1), h * 0.25, r * std::sin(a1)};
      V3 out{std::cos((a0 + a1) / 2), 0.4, std::sin((a0 + a1) / 2)};
      mesh.TriangleToward(p0, p1, top, out, dark ? darkLeaves : leaves);
    }
    ++placed;
  }
}

}  // namespace

Model GroundModel() {
  Model model;
  int32_t grass = model.AddMaterial(Plain("grass", 0.34, 0.55, 0.25));
  int32_t meadow = model.AddMaterial(Plain("meadow", 0.42, 0.60, 0.28));
  int32_t field = model.AddMaterial(Plain("field", 0.55, 0.47, 0.30));
  int32_t woods = model.AddMaterial(Plain("woods", 0.22, 0.40, 0.20));
  Mesh mesh;
  mesh.name = "ground";
  // Tiles of 400 units. Those under and around the layout are plain grass, so the track
  // stands out; further out a fixed pattern of meadows, fields and woods.
  const double tile = 400.0;
  int32_t cols = static_cast<int32_t>((kGroundMaxX - kGroundMinX) / tile);
  int32_t rows = static_cast<int32_t>((kGroundMaxZ - kGroundMinZ) / tile);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      double x0 = kGroundMinX + c * tile, x1 = x0 + tile;
      double z0 = kGroundMinZ + r * tile, z1 = z0 + tile;
      bool nearLayout = x1 > -2000 && x0 < 2400 && z1 > -1200 && z0 < 1600;
      int32_t m = grass;
      if (!nearLayout) {
        uint32_t h = static_cast<uint32_t>(r * 7 + c * 13 + r * c * 3) % 7;
        m = h == 0 ? field : h == 1 ? woods : h == 2 ? meadow : grass;
      }
      double y = kGroundLevel;
      mesh.QuadToward({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, 1, 0}, m);
    }
  }
  Mesh trees;
  trees.name = "trees";
  Trees(trees, model.AddMaterial(Plain("leaves", 0.20, 0.42, 0.18)),
        model.AddMaterial(Plain("dark_leaves", 0.13, 0.30, 0.14)),
        model.AddMaterial(Plain("trunk", 0.35, 0.25, 0.16)));
  model.objects.push_back(mesh);
  model.objects.push_back(trees);
  return model;
}

Model TunnelModel() {
  Model model;
  int32_t hill = model.AddMaterial(Plain("hill", 0.27, 0.45, 0.22));
  int32_t stone = model.AddMaterial(Plain("portal", 0.62, 0.60, 0.56));
  int32_t lining = model.AddMaterial(Plain("lining", 0.22, 0.21, 0.20));
  Mesh mesh;
  mesh.name = "tunnel";
  const double zc = kTunnelTrackZ, half = kTunnelHalfLength, foot = kBallastFoot;
  // The bore's outline across the track (z, y), from the left foot up the wall, over the arch
  // and down to the right foot; the hill's outline with the same number of points.
  const int32_t archSegments = 6;
  std::vector<std::pair<double, double>> bore, outer;
  const double w = kTunnelBoreHalfWidth, wall = kTunnelWallHeight;
  bore.push_back({zc - w, foot});
  for (int32_t i = 0; i <= archSegments; ++i) {
    double a = std::numbers::pi * (1.0 - static_cast<double>(i) / archSegments);
    bore.push_back({zc + w * std::cos(a), wall + w * std::sin(a)});
  }
  bore.push_back({zc + w, foot});
  const double hillHalf = 52.0, hillTop = 40.0;
  for (size_t i = 0; i < bore.size(); ++i) {
    // A rounded hill: points on a half-ellipse over the same angles as the bore's.
    double a =
        std::numbers::pi * (1.0 - static_cast<double>(i) / static_cast<double>(bore.size() - 1));
    outer.push_back({zc + hillHalf * std::cos(a), foot + (hillTop - foot) * std::sin(a)});
  }
  for (size_t i = 0; i + 1 < bore.size(); ++i) {
    auto [za, ya] = bore[i];
    auto [zb, yb] = bore[i + 1];
    // Lining, facing into the bore; its centre is the point (zc, wall) of the arch.
    V3 inward = {0, wall - (ya + yb) / 2, zc - (za + zb) / 2};
    mesh.QuadToward({-half, ya, za}, {half, ya, za}, {half, yb, zb}, {-half, yb, zb}, inward,
                    lining);
    auto [oa, pa] = outer[i];
    auto [ob, pb] = outer[i + 1];
    V3 outward = {0, (pa + pb) / 2 - wall, (oa + ob) / 2 - zc};
    mesh.QuadToward({-half, pa, oa}, {half, pa, oa}, {half, pb, ob}, {-half, pb, ob}, outward,
                    hill);
    // The two portal faces: the ring between the bore and the hill's outline.
    for (double x : {-half, half}) {
      mesh.QuadToward({x, ya, za}, {x, yb, zb}, {x, pb, ob}, {x, pa, oa}, {x, 0, 0}, stone);
    }
  }
  // A coping along the top of each portal, so the openings read as built, not cut.
  for (double x : {-half, half}) {
    Box(mesh, {x - 1, wall + w, zc - w - 4}, {x + 1, wall + w + 3, zc + w + 4}, stone, kAllSides);
  }
  model.objects.push_back(mesh);
  return model;
}

}  // namespace datagen
