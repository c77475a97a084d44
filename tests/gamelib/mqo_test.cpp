// The MQO parser: files it must read (line endings, number forms, materials, mirrors, n-gons,
// skipped chunks) and files it must refuse, plus the handedness conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_data.h"
#include "mqo_parser.h"

namespace {

using gamelib::ModelData;

// Fixtures meant to get past the header check start with these two lines. Cases that need a
// Material chunk before the Object cut the header off a finished triangle and put it back in
// front.
const char* kHeader = "Metasequoia Document\nFormat Text Ver 1.0\n";

// The smallest complete file: one object, three vertices, one face. faceExtra goes straight after
// the closing bracket of V, so it needs its own leading space, as in " M(0)". The layout is part
// of the contract: callers edit this text by exact pieces such as "  1 0 0" with two spaces or
// "}\nEof", and after a change of spacing those edits would find nothing.
std::string Tri(const std::string& faceExtra = "") {
  return std::string(kHeader) +
         "Object \"o\" {\n vertex 3 {\n  0 0 0\n  1 0 0\n  0 1 0\n }\n face 1 {\n  3 V(0 1 2)" +
         faceExtra + "\n }\n}\nEof\n";
}

// Counts what the parser produced, not what the file declared: a quad adds 6 indices and so 2
// triangles, and mirrored copies count too. A model without meshes gives 0.
std::size_t Triangles(const ModelData& m) {
  std::size_t n = 0;
  for (const auto& mesh : m.meshes) n += mesh.indices.size() / 3;
  return n;
}

// The expected triangles are those left after faces were split, dropped or mirrored. The text is a
// std::string because it may hold zero bytes.
struct GoodCase {
  const char* name;
  std::string text;
  std::size_t triangles;
  std::size_t materials;
};

// Changes every occurrence and returns the text as it was if there is none, so a good case with a
// mistyped pattern would pass while testing the plain triangle. The pattern must not be empty, as
// that matches at every position.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. Turning "\n" at position 5 into "\r\n" leaves the
  // newline at 6 and goes on at 7; resuming at 5 would find the same newline for ever.
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) {
    s.replace(p, from.size(), to);
  }
  return s;
}

// The order matters: the truncation test below takes its text from here by index 16, the materials
// case. New cases belong at the end, or that index must move with them.
std::vector<GoodCase> GoodCases() {
  const std::string quad = std::string(kHeader) +
                           "Object \"q\" {\n vertex 4 {\n 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n }\n"
                           " face 1 {\n 4 V(0 1 2 3)\n }\n}\nEof\n";
  // Nested replacements run from the inside out, so the tab case must look for "face\t1\t{" once
  // the spaces are gone. Mirrors multiply: one axis makes 1 triangle into 2, two axes make it 2 x
  // 2 = 4. The binary vertex block is built with an explicit length, because a string made from a
  // plain literal would end at its first zero byte.
  return {
      {"triangle", Tri(), 1, 0},
      {"crlf", Replace(Tri(), "\n", "\r\n"), 1, 0},
      {"cr only", Replace(Tri(), "\n", "\r"), 1, 0},
      {"tabs and face 3{", Replace(Replace(Tri(), " ", "\t"), "face\t1\t{", "face 1{"), 1, 0},
      {"keywords in any case",
       Replace(Replace(Replace(Tri(), "Object", "OBJECT"), "vertex", "Vertex"), "face", "FACE"), 1,
       0},
      {"number forms",
       std::string(kHeader) + "Object \"o\" {\n vertex 3 {\n 1e+05 -0 0.0\n +1 0 -0.000\n"
                              " 0 1E-2 3\n }\n face 1 {\n 3 V(0 1 2)\n }\n}\nEof\n",
       1, 0},
      {"no Eof", Replace(Tri(), "Eof\n", ""), 1, 0},
      {"version 1.1 with CodePage utf8", Replace(Tri(), "Ver 1.0\n", "Ver 1.1\nCodePage utf8\n"), 1,
       0},
      {"version 1.2", Replace(Tri(), "Ver 1.0", "Ver 1.2"), 1, 0},
      {"quad", quad, 2, 0},
      {"M(-1) is the default material", Tri(" M(-1)"), 1, 0},
      {"1- and 2-point faces are dropped",
       std::string(kHeader) + "Object \"o\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n"
                              " face 3 {\n 1 V(0)\n 2 V(0 1)\n 3 V(0 1 2)\n }\n}\nEof\n",
       1, 0},
      {"visible 0 is skipped", Replace(Tri(), "Object \"o\" {\n", "Object \"o\" {\n visible 0\n"),
       0, 0},
      {"mirror on x doubles",
       Replace(Tri(), "Object \"o\" {\n", "Object \"o\" {\n mirror 1\n mirror_axis 1\n"), 2, 0},
      {"mirror on x and z quadruples",
       Replace(Tri(), "Object \"o\" {\n", "Object \"o\" {\n mirror 2\n mirror_axis 5\n"), 4, 0},
      {"unknown chunks and object lines are skipped",
       std::string(kHeader) +
           "Thumbnail 2 2 24 \"x\" {\n 00ff00 ff00ff\n 00ff00 ff00ff\n}\n"
           "IncludeXml \"model.mqx\"\nScene {\n pos 0 0 1500\n dirlights 1 {\n light {\n"
           " dir 0.408 0.408 0.816\n }\n }\n}\nBackImage {\n pers \"a.bmp\" 0 0 1 1\n}\n"
           "MaterialEx2 {\n material 0 {\n shadername \"x\"\n }\n}\n"
           "Object \"o\" {\n depth 0\n folding 0\n scale 1 1 1\n rotation 0 0 0\n"
           " translation 0 0 0\n color 0.898 0.498 0.698\n color_type 0\n"
           " vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n vertexattr {\n uid {\n 1\n 2\n 3\n }\n }\n"
           " face 1 {\n 3 V(0 1 2) UID(1) N(0 0 0)\n }\n}\nEof\n",
       1, 0},
      {"materials with fields in any order",
       std::string(kHeader) +
           "Material 2 {\n \"a\" shader(3) col(1 0 0 1) dif(0.8) amb(0.6) emi(0) spc(0) "
           "power(5)\n \"b\" power(30) reflect(0.5) spc(1) dbls(1) vcol(1) col(0 1 0 0.5) "
           "tex(\"wood.bmp\") aplane(\"a.bmp\") proj_type(0)\n}\n" +
           Replace(Tri(" M(1)"), kHeader, ""),
       1, 2},
      {"BVertex",
       std::string(kHeader) + "Object \"o\" {\n BVertex 3 {\n  Vector 3 [36]\n" +
           std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f"
                       "\0\0\0\0",
                       36) +
           "\n }\n face 1 {\n 3 V(0 1 2)\n }\n}\nEof\n",
       1, 0},
  };
}

TEST(MqoParser, ReadsGoodFiles) {
  for (const GoodCase& c : GoodCases()) {
    SCOPED_TRACE(c.name);
    ModelData model;
    std::string error;
    // A refusal ends the whole test here, so later cases do not run; the checks below make sense
    // only for a model that was read to its end.
    ASSERT_TRUE(gamelib::ParseMqo(c.text, "model/a.mqo", model, error)) << error;
    EXPECT_EQ(Triangles(model), c.triangles);
    EXPECT_EQ(model.materials.size(), c.materials);
    for (const auto& mesh : model.meshes) {
      // The right count does not prove the indices usable: each must name a vertex of its own
      // mesh.
      for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    }
  }
}

struct BadCase {
  const char* name;
  std::string text;
  // An empty reason accepts whatever message comes, since searching for an empty string succeeds
  // at position 0.
  const char* reason;  // a part of the error message
};

TEST(MqoParser, RefusesBadFiles) {
  const std::string tri = Tri();
  // Most cases spoil one spot of the good triangle, so the refusal can be put down to that spot.
  // The text cut off in the vertices keeps two of its three. The size mismatch case supplies 40
  // bytes, more than the 35 it announces, so running out of data cannot be the cause. The garbage
  // is given its length of 16 because it contains zero bytes.
  const std::vector<BadCase> cases = {
      {"empty", "", "not a Metasequoia"},
      {"other header", "Metasequoia Documents\nFormat Text Ver 1.0\n", "not a Metasequoia"},
      {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a Metasequoia"},
      {"compressed", Replace(tri, "Format Text", "Format Compress"), "compressed"},
      {"major version 2", Replace(tri, "Ver 1.0", "Ver 2.0"), "version"},
      {"version without a dot", Replace(tri, "Ver 1.0", "Ver 1"), "version"},
      {"fewer vertices than declared", Replace(tri, "vertex 3", "vertex 4"), "declares 4"},
      {"more vertices than declared", Replace(tri, "vertex 3", "vertex 2"), ""},
      {"fewer faces than declared", Replace(tri, "face 1", "face 2"), "declares 2"},
      {"vertex index out of range", Replace(tri, "V(0 1 2)", "V(0 1 3)"), "out of range"},
      {"negative vertex index", Replace(tri, "V(0 1 2)", "V(0 -1 2)"), "out of range"},
      {"too few indices", Replace(tri, "V(0 1 2)", "V(0 1)"), "face vertex"},
      {"material out of range", Tri(" M(0)"), "material 0 out of range"},
      {"material below -1", Tri(" M(-2)"), "out of range"},
      {"huge vertex count", Replace(tri, "vertex 3", "vertex 99999999999"), "does not fit"},
      {"huge face corner count", Replace(tri, "3 V(0 1 2)", "999999999 V(0 1 2)"),
       "vertex count of a face"},
      {"not a number", Replace(tri, "  1 0 0", "  1 x 0"), "vertex coordinate"},
      {"nan coordinate", Replace(tri, "  1 0 0", "  1 nan 0"), "vertex coordinate"},
      {"infinite coordinate", Replace(tri, "  1 0 0", "  1 1e999 0"), "vertex coordinate"},
      {"cut off in the vertices", tri.substr(0, tri.find("0 1 0")), "vertex"},
      {"missing closing brace", Replace(tri, "}\nEof", "Eof"), "Object not closed"},
      {"unterminated string", Replace(tri, "\"o\"", "\"o"), "Object without a name"},
      {"UV count wrong", Tri(" UV(0 0 1 0 0)"), "UV"},
      {"face without V", Replace(tri, "3 V(0 1 2)", "3 M(0)"), ""},
      {"material count wrong",
       std::string(kHeader) + "Material 2 {\n \"a\" col(1 1 1 1)\n}\n" +
           tri.substr(std::string(kHeader).size()),
       "declares 2"},
      {"BVertex cut off",
       std::string(kHeader) + "Object \"o\" {\n BVertex 3 {\n  Vector 3 [36]\n" +
           std::string(20, '\0'),
       "does not fit"},
      {"BVertex size mismatch",
       std::string(kHeader) + "Object \"o\" {\n BVertex 3 {\n  Vector 3 [35]\n" +
           std::string(40, '\0') + "}\n}\n",
       "size"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelData model;
    std::string error;
    // Expectations, not assertions, so one wrongly accepted file does not hide the results of the
    // others.
    EXPECT_FALSE(gamelib::ParseMqo(c.text, "model/a.mqo", model, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(MqoParser, EveryPrefixOfAGoodFileIsHandled) {
  // Truncation anywhere must give a clean refusal or a smaller model, never a crash.
  const std::string text = GoodCases()[16].text;  // materials and a face
  // Runs from the empty text up to one byte short of the whole. The result is ignored because some
  // prefixes are valid files, for instance one that lacks just the Eof line.
  for (std::size_t n = 0; n < text.size(); ++n) {
    ModelData model;
    std::string error;
    // The view ends inside the longer text with no zero byte at the cut, so its length alone tells
    // the parser where to stop.
    gamelib::ParseMqo(std::string_view(text).substr(0, n), "a.mqo", model, error);
  }
}

TEST(MqoParser, NegatesZAndReversesTheWinding) {
  // The documented example: a floor facing +y over world x 0..1, z 0..1.
  const std::string text = std::string(kHeader) +
                           "Object \"f\" {\n vertex 4 {\n 0 0 0\n 1 0 0\n 1 0 -1\n 0 0 -1\n }\n"
                           " face 1 {\n 4 V(0 1 2 3) UV(0 0 1 0 1 1 0 1)\n }\n}\nEof\n";
  ModelData model;
  std::string error;
  ASSERT_TRUE(gamelib::ParseMqo(text, "a.mqo", model, error)) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  const gamelib::Mesh& mesh = model.meshes[0];
  // The file's z runs from -1 to 0, so negated it runs from 0 to 1. A negated zero is -0, which
  // still compares equal to 0.
  EXPECT_EQ(model.boundsMin.z, 0.0f);
  EXPECT_EQ(model.boundsMax.z, 1.0f);
  ASSERT_EQ(mesh.indices.size(), 6u);
  for (std::size_t t = 0; t < 6; t += 3) {
    const auto& a = mesh.vertices[mesh.indices[t]].position;
    const auto& b = mesh.vertices[mesh.indices[t + 1]].position;
    const auto& c = mesh.vertices[mesh.indices[t + 2]].position;
    // cross(b - a, c - a) points to the front of a clockwise (left-handed) triangle.
    const float ux = b[0] - a[0], uz = b[2] - a[2], vx = c[0] - a[0], vz = c[2] - a[2];
    // This is the y part of the cross product. Corners (0,0,0), (0,0,1), (1,0,1) give 1 * 1 - 0 *
    // 1 = 1, facing up. The file's order 0 1 2 with z negated but not reversed is (0,0,0),
    // (1,0,0), (1,0,1) and gives 0 * 1 - 1 * 1 = -1.
    EXPECT_GT(uz * vx - ux * vz, 0.0f) << "triangle " << t / 3 << " faces down";
  }
  for (const auto& v : mesh.vertices) {
    EXPECT_FLOAT_EQ(v.normal[1], 1.0f);
    // UVs stay with their corners: file vertex 2 (world z 1) has UV (1, 1).
    if (v.position[0] == 1.0f && v.position[2] == 1.0f) {
      // If the indices were reversed to 3 2 1 0 and the UV pairs left in file order, vertex 2
      // would come second and get (1, 0).
      EXPECT_EQ(v.uv[0], 1.0f);
      EXPECT_EQ(v.uv[1], 1.0f);
    }
  }
}

TEST(MqoParser, SmoothsOnlyWithinTheFacetAngle) {
  // Two faces of a roof meeting at 90 degrees: smooth at facet 100, sharp at facet 30.
  const std::string roof =
      std::string(kHeader) +
      "Object \"r\" {\n facet FACET\n vertex 6 {\n -1 0 0\n 0 1 0\n 1 0 0\n -1 0 -1\n 0 1 -1\n"
      " 1 0 -1\n }\n face 2 {\n 4 V(0 1 4 3)\n 4 V(1 2 5 4)\n }\n}\nEof\n";
  for (const char* facet : {"100", "30"}) {
    ModelData model;
    std::string error;
    // Replace is case-sensitive, so it fills in the FACET placeholder and leaves the keyword
    // before it alone.
    ASSERT_TRUE(gamelib::ParseMqo(Replace(roof, "FACET", facet), "a.mqo", model, error));
    bool ridgeUp = false;
    for (const auto& v : model.meshes[0].vertices) {
      // The slopes' normals have x parts of about 0.71 with opposite signs. Averaged at the ridge
      // they cancel to 0; kept sharp, each ridge vertex retains its own slope's value.
      if (v.position[1] == 1.0f && std::fabs(v.normal[0]) < 1e-5f) ridgeUp = true;
    }
    // The facet is made a std::string so that its characters are compared, not two pointers. One
    // line covers both runs: true for 100, false for 30.
    EXPECT_EQ(ridgeUp, std::string(facet) == "100") << "facet " << facet;
  }
}

TEST(MqoParser, EarClipsAConcavePolygon) {
  // An L-shaped hexagon (area 3) in the z = 0 plane: a fan from vertex 0 would leave it.
  const std::string text =
      std::string(kHeader) +
      "Object \"l\" {\n vertex 6 {\n 0 0 0\n 0 2 0\n 1 2 0\n 1 1 0\n 2 1 0\n 2 0 0\n }\n"
      " face 1 {\n 6 V(3 2 1 0 5 4)\n }\n}\nEof\n";
  ModelData model;
  std::string error;
  ASSERT_TRUE(gamelib::ParseMqo(text, "a.mqo", model, error)) << error;
  const auto& mesh = model.meshes[0];
  // Six corners always split into 6 - 2 = 4 triangles, hence 12 indices. The loop below relies on
  // that number.
  ASSERT_EQ(mesh.indices.size(), 12u);
  double area = 0;
  for (std::size_t t = 0; t < 12; t += 3) {
    const auto& a = mesh.vertices[mesh.indices[t]].position;
    const auto& b = mesh.vertices[mesh.indices[t + 1]].position;
    const auto& c = mesh.vertices[mesh.indices[t + 2]].position;
    // Twice the signed area. Corners (0,0), (0,2), (1,2) give 0 * 2 - 2 * 1 = -2, a clockwise
    // triangle of area 1.
    const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    // Every triangle keeps the polygon's orientation (clockwise seen from -z: negative here).
    EXPECT_LT(cross, 0.0);
    area += std::fabs(cross) / 2;
  }
  // Overlapping or outside triangles (as a fan gives) would add up to more.
  EXPECT_NEAR(area, 3.0, 1e-6);
}

TEST(MqoParser, MaterialsTexturesAndColours) {
  const std::string text =
      std::string(kHeader) +
      "Material 2 {\n \"a\" col(1 0.5 0.25 1) dif(0.5) amb(0.4) emi(0.2) spc(1) power(20)\n"
      " \"b\" vcol(1) dbls(1) col(1 1 1 0.5) tex(\"tex\\wood.bmp\")\n}\n"
      "Object \"o\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n face 2 {\n 3 V(0 1 2) M(0)\n"
      " 3 V(2 1 0) M(1) COL(4278190335 4278255360 4294901760)\n }\n}\nEof\n";
  ModelData model;
  std::string error;
  ASSERT_TRUE(gamelib::ParseMqo(text, "a.mqo", model, error)) << error;
  ASSERT_EQ(model.materials.size(), 2u);
  const auto& a = model.materials[0];
  // The colour is scaled by each factor: diffuse is (1, 0.5, 0.25) * 0.5, emissive green 0.5 * 0.2
  // = 0.1, specular blue 0.25 * 1. The power is taken as written.
  EXPECT_FLOAT_EQ(a.diffuse[0], 0.5f);
  EXPECT_FLOAT_EQ(a.diffuse[1], 0.25f);
  EXPECT_FLOAT_EQ(a.diffuse[2], 0.125f);
  EXPECT_FLOAT_EQ(a.ambient[0], 0.4f);
  EXPECT_FLOAT_EQ(a.emissive[1], 0.1f);
  EXPECT_FLOAT_EQ(a.specular[2], 0.25f);
  EXPECT_FLOAT_EQ(a.power, 20.0f);
  EXPECT_TRUE(a.texture.empty());
  const auto& b = model.materials[1];
  EXPECT_TRUE(b.vertexColours);
  EXPECT_TRUE(b.doubleSided);
  // The fourth value of col is the alpha, and it arrives although this material gives no dif.
  EXPECT_FLOAT_EQ(b.diffuse[3], 0.5f);
  ASSERT_EQ(model.meshes[0].ranges.size(), 2u);
  EXPECT_EQ(model.meshes[0].ranges[0].material, 0);
  EXPECT_EQ(model.meshes[0].ranges[1].material, 1);
  // COL is 0xAABBGGRR: 4278190335 = 0xFF0000FF is opaque red.
  bool red = false;
  for (const auto& v : model.meshes[0].vertices) {
    // The colour is stored as red, green, blue, alpha. The whole list is searched so that the test
    // does not depend on where the parser puts each corner.
    if (v.colour == std::array<uint8_t, 4>{255, 0, 0, 255}) red = true;
  }
  EXPECT_TRUE(red);
}

TEST(MqoParser, DefaultMaterialRangeForFacesWithoutM) {
  const std::string text =
      std::string(kHeader) + "Material 1 {\n \"a\" col(1 1 1 1)\n}\n" +
      "Object \"o\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n face 2 {\n 3 V(0 1 2)\n"
      " 3 V(2 1 0) M(0)\n }\n}\nEof\n";
  ModelData model;
  std::string error;
  ASSERT_TRUE(gamelib::ParseMqo(text, "a.mqo", model, error)) << error;
  ASSERT_EQ(model.meshes[0].ranges.size(), 2u);
  // A face without M gets its own range with material -1; it does not fall back to material 0,
  // even though the file defines one.
  EXPECT_EQ(model.meshes[0].ranges[0].material, -1);
  EXPECT_EQ(model.meshes[0].ranges[1].material, 0);
}

TEST(MqoParser, MirrorImageKeepsFacesOutward) {
  // A triangle facing +y at x 1..2 mirrored on x: the copy at x -2..-1 faces +y too.
  const std::string text =
      std::string(kHeader) +
      "Object \"m\" {\n mirror 1\n mirror_axis 1\n vertex 3 {\n 1 0 0\n 2 0 0\n 1 0 -1\n }\n"
      " face 1 {\n 3 V(0 1 2)\n }\n}\nEof\n";
  ModelData model;
  std::string error;
  ASSERT_TRUE(gamelib::ParseMqo(text, "a.mqo", model, error)) << error;
  // The farthest corner, x = 2, lands at -2, so the bounds must take in the mirrored copy.
  EXPECT_FLOAT_EQ(model.boundsMin.x, -2.0f);
  // A reflection turns clockwise into anticlockwise, so the copy's winding has to be swapped once
  // more for both triangles to face up.
  for (const auto& v : model.meshes[0].vertices) EXPECT_FLOAT_EQ(v.normal[1], 1.0f);
}

}  // namespace
