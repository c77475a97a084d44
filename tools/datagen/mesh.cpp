// Mesh building blocks: faces with a chosen front, boxes, cylinders and discs.

#include "mesh.h"

#include <cmath>
#include <numbers>

namespace datagen {

// Builds solid shapes out of triangles and quads whose fronts point a requested way. Box hands its
// work to OrientedBox, which like Cylinder and Disc works out corner points and passes them to the
// "Toward" methods; these pick the corner order and store the face through Triangle or Quad. Each
// face adds its own corners, so neighbouring faces share positions but no vertex indices. Model
// then gathers finished meshes beside the material list their faces index.
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalised(V3 a) {
  double l = std::sqrt(Dot(a, a));
  // A zero vector comes back unchanged instead of being divided by zero.
  return l > 0 ? a * (1.0 / l) : a;
}

int32_t Mesh::Add(V3 p) {
  vertices.push_back(p);
  return static_cast<int32_t>(vertices.size() - 1);
}

void Mesh::Triangle(V3 a, V3 b, V3 c, int32_t material) {
  Face f;
  f.count = 3;
  // A braced list is evaluated left to right, so the indices rise in corner order. The fourth slot
  // is filler: loops over corners stop at count.
  f.v = {Add(a), Add(b), Add(c), 0};
  f.material = material;
  faces.push_back(f);
}

void Mesh::Quad(V3 a, V3 b, V3 c, V3 d, int32_t material) {
  Face f;
  f.count = 4;
  f.v = {Add(a), Add(b), Add(c), Add(d)};
  f.material = material;
  faces.push_back(f);
}

void Mesh::TriangleToward(V3 a, V3 b, V3 c, V3 towards, int32_t material) {
  // For a = (0,0,0), b = (0,0,1), c = (1,0,0) the cross product is (0,1,0): facing up keeps the
  // order, facing down swaps b and c. A zero result keeps the order given.
  if (Dot(Cross(b - a, c - a), towards) >= 0) {
    Triangle(a, b, c, material);
  } else {
    Triangle(a, c, b, material);
  }
}

void Mesh::QuadToward(V3 a, V3 b, V3 c, V3 d, V3 towards, int32_t material) {
  // The diagonal a-c splits the quad; both halves turn the same way for a planar convex quad.
  if (Dot(Cross(b - a, c - a) + Cross(c - a, d - a), towards) >= 0) {
    Quad(a, b, c, d, material);
  } else {
    // Swapping b and d walks the same outline backwards; swapping b and c would make the edges
    // cross.
    Quad(a, d, c, b, material);
  }
}

size_t Mesh::TriangleCount() const {
  size_t n = 0;
  // A face of n corners splits into n - 2 triangles, so a quad counts as two.
  for (const Face& f : faces) n += static_cast<size_t>(f.count - 2);
  return n;
}

void Mesh::Append(const Mesh& other) {
  // Taken before the insert, as it is the shift for the incoming indices: with 8 vertices already
  // here, a face 0 1 2 becomes 8 9 10. The loop below changes copies, so other keeps its own
  // indices.
  int32_t base = static_cast<int32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (Face f : other.faces) {
    for (int32_t i = 0; i < f.count; ++i) f.v[i] += base;
    faces.push_back(f);
  }
}

void OrientedBox(Mesh& mesh, V3 centre, V3 u, V3 v, V3 w, V3 half, int32_t material,
                 uint32_t sides) {
  V3 hu = u * half.x, hv = v * half.y, hw = w * half.z;
  // i, j and k are -1 or 1 and choose the end along each axis. The lists below need only go round
  // the side in order, as QuadToward settles which way it faces.
  auto corner = [&](int i, int j, int k) { return centre + hu * i + hv * j + hw * k; };
  if (sides & kMinusX)
    mesh.QuadToward(corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1), corner(-1, -1, 1),
                    u * -1.0, material);
  if (sides & kPlusX)
    mesh.QuadToward(corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1), u,
                    material);
  if (sides & kMinusY)
    mesh.QuadToward(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1),
                    v * -1.0, material);
  if (sides & kPlusY)
    mesh.QuadToward(corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1), v,
                    material);
  if (sides & kMinusZ)
    mesh.QuadToward(corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1),
                    w * -1.0, material);
  if (sides & kPlusZ)
    mesh.QuadToward(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), w,
                    material);
}

void Box(Mesh& mesh, V3 lo, V3 hi, int32_t material, uint32_t sides) {
  V3 centre = (lo + hi) * 0.5;
  V3 half = (hi - lo) * 0.5;
  OrientedBox(mesh, centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, half, material, sides);
}

namespace {
// Two unit vectors perpendicular to `axis` and to each other.
void Basis(V3 axis, V3& p, V3& q) {
  // The helper must not be parallel to the axis, or the cross product would vanish; a nearly
  // vertical axis therefore takes x instead of y.
  V3 helper = std::fabs(axis.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
  p = Normalised(Cross(axis, helper));
  q = Normalised(Cross(axis, p));
}
}  // namespace

void Cylinder(Mesh& mesh, V3 a, V3 b, double radius, int32_t segments, int32_t material, bool capA,
              bool capB, double phase) {
  V3 axis = Normalised(b - a);
  V3 p, q;
  Basis(axis, p, q);
  std::vector<V3> ring;
  for (int32_t i = 0; i < segments; ++i) {
    double t = phase + 2.0 * std::numbers::pi * i / segments;
    // Offsets from the axis, not positions, so one ring serves both ends.
    ring.push_back(p * (radius * std::cos(t)) + q * (radius * std::sin(t)));
  }
  for (int32_t i = 0; i < segments; ++i) {
    // The modulo joins the last side to the first corner. r0 + r1 points outwards through the
    // middle of the side, which makes it the facing direction.
    V3 r0 = ring[i], r1 = ring[(i + 1) % segments];
    mesh.QuadToward(a + r0, a + r1, b + r1, b + r0, r0 + r1, material);
  }
  auto cap = [&](V3 c, V3 normal) {
    // A fan from ring[0], giving segments - 2 triangles: six for an octagon.
    for (int32_t i = 1; i + 1 < segments; ++i)
      mesh.TriangleToward(c + ring[0], c + ring[i], c + ring[i + 1], normal, material);
  };
  if (capA) cap(a, axis * -1.0);
  if (capB) cap(b, axis);
}

void Disc(Mesh& mesh, V3 c, V3 normal, double radius, int32_t segments, int32_t material) {
  V3 n = Normalised(normal);
  V3 p, q;
  Basis(n, p, q);
  std::vector<V3> ring;
  for (int32_t i = 0; i < segments; ++i) {
    // The half step puts the corners either side of p: with four segments they stand at 45, 135,
    // 225 and 315 degrees.
    double t = 2.0 * std::numbers::pi * (i + 0.5) / segments;
    ring.push_back(c + p * (radius * std::cos(t)) + q * (radius * std::sin(t)));
  }
  for (int32_t i = 1; i + 1 < segments; ++i)
    mesh.TriangleToward(ring[0], ring[i], ring[i + 1], n, material);
}

int32_t Model::AddMaterial(const Material& material) {
  materials.push_back(material);
  // Faces carry this index, so a material has to be added before the faces that use it are built.
  return static_cast<int32_t>(materials.size() - 1);
}

size_t Model::TriangleCount() const {
  size_t n = 0;
  for (const Mesh& m : objects) n += m.TriangleCount();
  return n;
}

Material Plain(const std::string& name, double r, double g, double b) {
  Material m;
  m.name = name;
  m.colour = {r, g, b, 1.0};
  return m;
}

}  // namespace datagen
