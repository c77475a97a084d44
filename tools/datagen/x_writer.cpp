// DirectX text writer: nested Frame blocks with FrameTransformMatrix and Mesh (triangles, one
// flat normal per face, the materials each mesh uses written inline), then AnimTicksPerSecond
// and the AnimationSets in order, every key a full matrix (AnimationKey type 4).

#include "x_writer.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace datagen {

// Builds poses for a model and turns the finished model into one string of text. XText starts at
// the root frames and recurses down through their children, handing each frame that has faces to
// WriteMesh, which in turn calls WriteMaterial for the materials used there. They all append to
// the same output string, so call order is file order, and each count has to be known before its
// list is begun. Num formats every floating-point value, and MatrixNumbers lays out frame
// transforms and animation keys alike.
Xform Translation(V3 t) {
  Xform x;
  x.origin = t;
  return x;
}

// Turns the three unit axes and stores the results as the pose's axes. The origin is copied in
// unturned: it is where the local origin lands, not a pivot. A quarter turn about +y sends the x
// axis to (0, 0, -1).
Xform RotationAbout(V3 axis, double radians, V3 origin) {
  V3 k = Normalised(axis);
  double c = std::cos(radians), s = std::sin(radians);
  auto turn = [&](V3 v) {  // Rodrigues' formula
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1 - c));
  };
  Xform x;
  x.ax = turn({1, 0, 0});
  x.ay = turn({0, 1, 0});
  x.az = turn({0, 0, 1});
  x.origin = origin;
  return x;
}

Xform Scaled(double s, V3 origin) {
  Xform x;
  x.ax = {s, 0, 0};
  x.ay = {0, s, 0};
  x.az = {0, 0, s};
  x.origin = origin;
  return x;
}

size_t XModel::TriangleCount() const {
  size_t n = 0;
  for (const XFrame& f : frames) n += f.mesh.TriangleCount();
  return n;
}

namespace {

// Anything that would round to zero at six decimals becomes plain zero first, so a cosine of
// -6e-17 prints as 0.000000 and not -0.000000.
std::string Num(double v) {
  if (std::fabs(v) < 0.0000005) v = 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Row-vector layout: the axes fill the first three rows with w = 0, the translation fills the
// fourth with w = 1. The separator goes between rows only; the caller closes the list.
std::string MatrixNumbers(const Xform& x, const std::string& sep) {
  const V3 rows[4] = {x.ax, x.ay, x.az, x.origin};
  std::string out;
  for (int r = 0; r < 4; ++r) {
    double w = r == 3 ? 1.0 : 0.0;
    out += Num(rows[r].x) + "," + Num(rows[r].y) + "," + Num(rows[r].z) + "," + Num(w);
    if (r < 3) out += sep;
  }
  return out;
}

// Materials are written inline in each mesh, named after the mesh so that names stay unique.
void WriteMaterial(std::string& out, const Material& m, const std::string& owner,
                   const std::string& indent) {
  // Diffuse, specular and emissive are all the one base colour times a factor: 0.80, 0.80, 0.84
  // with specular 0.6 gives 0.48, 0.48, 0.504. Alpha is written unscaled.
  auto scaled = [&](double f) {
    return Num(m.colour[0] * f) + ";" + Num(m.colour[1] * f) + ";" + Num(m.colour[2] * f);
  };
  out += indent + "Material " + owner + "_" + m.name + " {\n";
  out += indent + " " + scaled(m.diffuse) + ";" + Num(m.colour[3]) + ";;\n";
  out += indent + " " + Num(m.power) + ";\n";
  out += indent + " " + scaled(m.specular) + ";;\n";
  out += indent + " " + scaled(m.emissive) + ";;\n";
  out += indent + "}\n";
}

void WriteMesh(std::string& out, const XModel& model, const Mesh& mesh, const std::string& indent) {
  // Triangles as fans of the faces' corners, keeping their clockwise order.
  struct Tri {
    int32_t a, b, c, material;
  };
  std::vector<Tri> tris;
  // A face with corners 0 1 2 3 gives 0 1 2 and 0 2 3, which covers it properly only if it is
  // convex. Fewer than three corners give nothing.
  for (const Face& f : mesh.faces)
    for (int32_t i = 1; i + 1 < f.count; ++i)
      tris.push_back({f.v[0], f.v[i], f.v[i + 1], f.material});
  out += indent + "Mesh " + mesh.name + "Mesh {\n";
  out += indent + " " + std::to_string(mesh.vertices.size()) + ";\n";
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const V3& p = mesh.vertices[i];
    out += indent + " " + Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + ";" +
           (i + 1 < mesh.vertices.size() ? "," : ";") + "\n";
  }
  out += indent + " " + std::to_string(tris.size()) + ";\n";
  for (size_t i = 0; i < tris.size(); ++i) {
    out += indent + " 3;" + std::to_string(tris[i].a) + "," + std::to_string(tris[i].b) + "," +
           std::to_string(tris[i].c) + ";" + (i + 1 < tris.size() ? "," : ";") + "\n";
  }
  out += indent + " MeshNormals {\n";
  out += indent + "  " + std::to_string(tris.size()) + ";\n";
  for (size_t i = 0; i < tris.size(); ++i) {
    V3 a = mesh.vertices[tris[i].a], b = mesh.vertices[tris[i].b], c = mesh.vertices[tris[i].c];
    // The normal's direction follows from the corner order, so reversing a face flips its lighting
    // too.
    V3 n = Normalised(Cross(b - a, c - a));
    out += indent + "  " + Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + ";" +
           (i + 1 < tris.size() ? "," : ";") + "\n";
  }
  out += indent + "  " + std::to_string(tris.size()) + ";\n";
  // Normal k belongs to triangle k, so all three corners name the same index.
  for (size_t i = 0; i < tris.size(); ++i) {
    std::string k = std::to_string(i);
    out += indent + "  3;" + k + "," + k + "," + k + ";" + (i + 1 < tris.size() ? "," : ";") + "\n";
  }
  out += indent + " }\n";
  // Only the materials this mesh uses, in the order of the model's list.
  std::map<int32_t, int32_t> local;
  // The map drops duplicates and sorts by global index. Triangles using materials 5, 2, 5 give 2
  // -> 0 and 5 -> 1, so the list below reads 1, 0, 1.
  for (const Tri& t : tris) local.emplace(t.material, 0);
  int32_t next = 0;
  for (auto& [global, index] : local) index = next++;
  out += indent + " MeshMaterialList {\n";
  out += indent + "  " + std::to_string(local.size()) + ";\n";
  out += indent + "  " + std::to_string(tris.size()) + ";\n";
  for (size_t i = 0; i < tris.size(); ++i) {
    out += indent + "  " + std::to_string(local[tris[i].material]) +
           (i + 1 < tris.size() ? "," : ";") + "\n";
  }
  // Same map order as the numbering above, which puts each material at the position its triangles
  // refer to.
  for (auto& [global, index] : local)
    WriteMaterial(out, model.materials[global], mesh.name, indent + "  ");
  out += indent + " }\n";
  out += indent + "}\n";
}

}  // namespace

std::string XText(const XModel& model) {
  std::string out = "xof 0303txt 0032\n\n";
  std::function<void(int32_t, const std::string&)> frame = [&](int32_t i,
                                                               const std::string& indent) {
    const XFrame& f = model.frames[i];
    out += indent + "Frame " + f.name + " {\n";
    out += indent + " FrameTransformMatrix {\n";
    out += indent + "  " + MatrixNumbers(f.local, ",\n" + std::string(indent) + "  ") + ";;\n";
    out += indent + " }\n";
    if (!f.mesh.faces.empty()) WriteMesh(out, model, f.mesh, indent + " ");
    // Children are found by scanning the whole list, so a parent may stand after its children;
    // siblings keep their list order.
    for (size_t c = 0; c < model.frames.size(); ++c)
      if (model.frames[c].parent == i) frame(static_cast<int32_t>(c), indent + " ");
    out += indent + "}\n";
  };
  // A negative parent marks a root. A frame is written only if its chain of parents ends at one.
  for (size_t i = 0; i < model.frames.size(); ++i)
    if (model.frames[i].parent < 0) frame(static_cast<int32_t>(i), "");
  out += "\nAnimTicksPerSecond {\n " + std::to_string(model.ticksPerSecond) + ";\n}\n";
  for (const XAnimationSet& set : model.animations) {
    out += "\nAnimationSet " + set.name + " {\n";
    for (const XTrack& track : set.tracks) {
      // The braces refer to a frame by name, so the track's name must match a frame written above.
      out += " Animation {\n  {" + track.frame + "}\n  AnimationKey {\n   4;\n";
      out += "   " + std::to_string(track.keys.size()) + ";\n";
      for (size_t k = 0; k < track.keys.size(); ++k) {
        // Each key is its tick, the count of 16 values, then the matrix.
        out += "   " + std::to_string(track.keys[k].tick) + ";16;" +
               MatrixNumbers(track.keys[k].pose, ",") + ";;" +
               (k + 1 < track.keys.size() ? "," : ";") + "\n";
      }
      out += "  }\n }\n";
    }
    out += "}\n";
  }
  return out;
}

}  // namespace datagen
