// Ground and tunnel geometry.

#include "scenery.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "track.h"

namespace datagen {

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
  model.objects.push_back(mesh);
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
