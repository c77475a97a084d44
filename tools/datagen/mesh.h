// Polygon meshes as the generator builds them, before they are written as .mqo or .x text.
// Coordinates are the world's: left-handed, y up, in the program's units. A face's corners run
// clockwise seen from its front, as the game library and DirectX take them; with the usual
// cross-product formula that makes cross(b - a, c - a) point out of the front.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(double s, V3 a) { return a * s; }
V3 Cross(V3 a, V3 b);
double Dot(V3 a, V3 b);
V3 Normalised(V3 a);

// One material: a plain colour (no textures: every file stands alone).
struct Material {
  std::string name;
  std::array<double, 4> colour{0.8, 0.8, 0.8, 1.0};  // rgba 0..1
  double diffuse = 0.8;  // factors of the colour, as Metasequoia keeps them
  double ambient = 0.6;
  double emissive = 0.0;
  double specular = 0.0;
  double power = 5.0;
};

struct Face {
  std::array<int32_t, 4> v{};
  int32_t count = 3;  // 3 or 4 corners
  int32_t material = 0;
};

struct Mesh {
  std::string name;
  std::vector<V3> vertices;
  std::vector<Face> faces;

  int32_t Add(V3 p);
  // Corners in order around the face, front as in the file comment.
  void Triangle(V3 a, V3 b, V3 c, int32_t material);
  void Quad(V3 a, V3 b, V3 c, V3 d, int32_t material);  // a planar quad
  // The same, with the corner order chosen so that the front faces `towards`.
  void TriangleToward(V3 a, V3 b, V3 c, V3 towards, int32_t material);
  void QuadToward(V3 a, V3 b, V3 c, V3 d, V3 towards, int32_t material);
  size_t TriangleCount() const;
  void Append(const Mesh& other);  // other's faces keep their material indices
};

// Which sides of an axis-aligned box to build (bottoms are mostly never seen).
enum BoxSides : uint32_t {
  kMinusX = 1,
  kPlusX = 2,
  kMinusY = 4,
  kPlusY = 8,
  kMinusZ = 16,
  kPlusZ = 32,
  kAllSides = 63,
  kNoBottom = 63 & ~4u,
};
void Box(Mesh& mesh, V3 lo, V3 hi, int32_t material, uint32_t sides = kNoBottom);

// A box given by its centre and its half-extents along three perpendicular unit axes u, v, w
// (which take the places of x, y and z in `sides`).
void OrientedBox(Mesh& mesh, V3 centre, V3 u, V3 v, V3 w, V3 half, int32_t material,
                 uint32_t sides = kNoBottom);

// A cylinder around the axis from a to b with `segments` sides; caps on request. `phase` turns
// the polygon (radians) so an octagon can stand flat on a side.
void Cylinder(Mesh& mesh, V3 a, V3 b, double radius, int32_t segments, int32_t material, bool capA,
              bool capB, double phase = 0.0);

// A flat polygon disc facing `normal`, centred at c.
void Disc(Mesh& mesh, V3 c, V3 normal, double radius, int32_t segments, int32_t material);

// A rectangle split into a grid of cells, each cell one quad of the material that `pick`
// gives for (row, column), or none for -1. The rectangle spans origin + s*u + t*v for the
// edges s in `us` and t in `vs` (ascending); its front faces `front`.
template <typename Pick>
void Panel(Mesh& mesh, V3 origin, V3 u, V3 v, const std::vector<double>& us,
           const std::vector<double>& vs, V3 front, Pick pick) {
  for (size_t r = 0; r + 1 < vs.size(); ++r) {
    for (size_t c = 0; c + 1 < us.size(); ++c) {
      int32_t m = pick(static_cast<int32_t>(r), static_cast<int32_t>(c));
      if (m < 0) continue;
      V3 p00 = origin + u * us[c] + v * vs[r];
      V3 p10 = origin + u * us[c + 1] + v * vs[r];
      V3 p11 = origin + u * us[c + 1] + v * vs[r + 1];
      V3 p01 = origin + u * us[c] + v * vs[r + 1];
      mesh.QuadToward(p00, p10, p11, p01, front, m);
    }
  }
}

// A named group of meshes with their materials: one .mqo file.
struct Model {
  std::vector<Material> materials;
  std::vector<Mesh> objects;
  int32_t AddMaterial(const Material& material);  // index of the material
  size_t TriangleCount() const;
};

Material Plain(const std::string& name, double r, double g, double b);

}  // namespace datagen
