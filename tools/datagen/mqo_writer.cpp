// Metasequoia text writer: header, Scene, Material and Object chunks, "Eof"; CRLF line ends as
// the format asks.

#include "mqo_writer.h"

#include <cmath>
#include <cstdio>

namespace datagen {

namespace {

// Fixed four decimals (a ten-thousandth of a unit is far below anything drawn), never "-0".
void Number(std::string& out, double v) {
  // Anything that would round to zero becomes plain 0.0 first: -0.00004 would otherwise print as
  // "-0.0000", and so would the negated z of a point at z = 0.
  if (std::fabs(v) < 0.00005) v = 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  out += buf;
}

void Factor(std::string& out, const char* key, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s(%.3f)", key, v);
  out += buf;
}

}  // namespace

// Builds the whole text in memory in one pass over the model. Each list states its length before
// its entries, so the counts come straight from the vectors that the loops then walk.
std::string MqoText(const Model& model) {
  std::string out;
  out += "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
  // The view Metasequoia opens with: a little above the model, looking at its origin.
  out +=
      "Scene {\r\n\tpos 0.0000 0.0000 1500.0000\r\n\tlookat 0.0000 0.0000 0.0000\r\n"
      "\thead -0.5236\r\n\tpich 0.5236\r\n\tortho 0\r\n\tzoom2 5.0000\r\n"
      "\tamb 0.250 0.250 0.250\r\n}\r\n";
  // Faces name a material by its place in this list, so the entries must keep the order of
  // model.materials.
  out += "Material " + std::to_string(model.materials.size()) + " {\r\n";
  for (const Material& m : model.materials) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "\t\"%s\" col(%.3f %.3f %.3f %.3f) ", m.name.c_str(),
                  m.colour[0], m.colour[1], m.colour[2], m.colour[3]);
    out += buf;
    Factor(out, "dif", m.diffuse);
    out += ' ';
    Factor(out, "amb", m.ambient);
    out += ' ';
    Factor(out, "emi", m.emissive);
    out += ' ';
    Factor(out, "spc", m.specular);
    out += ' ';
    std::snprintf(buf, sizeof buf, "power(%.2f)\r\n", m.power);
    out += buf;
  }
  out += "}\r\n";
  for (const Mesh& mesh : model.objects) {
    out += "Object \"" + mesh.name + "\" {\r\n";
    // The same settings for every object. Scale, rotation and translation are neutral, so the
    // vertices below are already in their final place.
    out +=
        "\tdepth 0\r\n\tfolding 0\r\n\tscale 1.000000 1.000000 1.000000\r\n"
        "\trotation 0.000000 0.000000 0.000000\r\n\ttranslation 0.000000 0.000000 0.000000\r\n"
        "\tvisible 15\r\n\tlocking 0\r\n\tshading 1\r\n\tfacet 59.5\r\n"
        "\tcolor 0.898 0.498 0.698\r\n\tcolor_type 0\r\n";
    out += "\tvertex " + std::to_string(mesh.vertices.size()) + " {\r\n";
    for (const V3& p : mesh.vertices) {
      out += "\t\t";
      Number(out, p.x);
      out += ' ';
      Number(out, p.y);
      out += ' ';
      // Negating z mirrors the model into the other handedness: a point at z = 12.5 is written as
      // -12.5000.
      Number(out, -p.z);
      out += "\r\n";
    }
    out += "\t}\r\n";
    out += "\tface " + std::to_string(mesh.faces.size()) + " {\r\n";
    for (const Face& f : mesh.faces) {
      // Vertex numbers start again at 0 in each object, so the mesh's own indices go out as they
      // are. A triangle on vertices 0, 1, 2 with material 3 becomes "3 V(0 1 2) M(3)".
      out += "\t\t" + std::to_string(f.count) + " V(";
      for (int32_t i = 0; i < f.count; ++i) {
        if (i) out += ' ';
        out += std::to_string(f.v[i]);
      }
      out += ") M(" + std::to_string(f.material) + ")\r\n";
    }
    // Closes the face list and then the object.
    out += "\t}\r\n}\r\n";
  }
  out += "Eof\r\n";
  return out;
}

}  // namespace datagen
