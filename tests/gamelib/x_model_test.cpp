// The .x parser: the crossing-like sample (frames, meshes, materials, animation sets in file
// order with the empty one kept), the other forms it must read, and malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_data.h"
#include "test_paths.h"
#include "x_parser.h"

namespace {

using gamelib::ModelData;

// Binary mode keeps line ends as they are in the file, which the multi-line patterns given to
// Replace rely on. A file that cannot be opened gives an empty string.
std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(testpaths::SourceDir()) + "/tests/fuzz/x/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Changes the first occurrence only, on a copy, so one sample serves many cases. If the pattern is
// missing, the test is marked as failed and the text comes back unchanged; a later edit of the
// sample thus cannot quietly turn a case into a test of nothing.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const std::size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << "fixture lacks " << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

bool Parse(const std::string& text, ModelData& model, std::string& error) {
  return gamelib::ParseX(text, "model/humikiri.x", model, error);
}

TEST(XParser, ReadsTheCrossingSample) {
  ModelData model;
  std::string error;
  // Fatal on failure, like the size checks below, because the lines after them index into the
  // model.
  ASSERT_TRUE(Parse(ReadSample("crossing.x"), model, error)) << error;
  ASSERT_EQ(model.frames.size(), 2u);
  EXPECT_EQ(model.frames[0].name, "Root");
  EXPECT_EQ(model.frames[1].name, "Bar");
  EXPECT_EQ(model.frames[1].parent, 0);
  // With four values to a row, index 13 is row 3, column 1: the y translation, which lifts the bar
  // by 5.
  EXPECT_EQ(model.frames[1].local.m[13], 5.0f);  // file order: translation in 12..14
  ASSERT_EQ(model.meshes.size(), 2u);
  EXPECT_EQ(model.meshes[0].frame, 0);
  EXPECT_EQ(model.meshes[0].indices.size(), 6u);  // the quad, split in two
  EXPECT_EQ(model.meshes[1].frame, 1);
  // Materials: Red (top level), then White and the unnamed blue one of the bar's list.
  ASSERT_EQ(model.materials.size(), 3u);
  EXPECT_EQ(model.materials[0].diffuse[0], 1.0f);
  EXPECT_EQ(model.materials[0].power, 10.0f);
  EXPECT_EQ(model.materials[0].specular[0], 0.5f);
  EXPECT_EQ(model.meshes[0].ranges.at(0).material, 0);
  // Ranges index the model's whole material table, not the mesh's own list. Red takes 0, so the
  // list's entries 0 and 1 become 1 and 2.
  EXPECT_EQ(model.meshes[1].ranges.at(0).material, 2);  // the list's index 1
  // The post's corners keep their UVs and the given normal.
  for (const auto& v : model.meshes[0].vertices) {
    EXPECT_EQ(v.normal[2], -1.0f);
    // The upper left corner is found by its position, so the test does not depend on the order in
    // which the parser stores vertices.
    if (v.position[0] < 0 && v.position[1] > 4) {
      EXPECT_EQ(v.uv[0], 0.0f);
      EXPECT_EQ(v.uv[1], 0.0f);
    }
  }
  bool red = false;
  for (const auto& v : model.meshes[1].vertices) {
    // Colours are kept as bytes, so a file value of 1.0 becomes 255. One exactly red vertex is
    // enough.
    red |= v.colour == std::array<uint8_t, 4>{255, 0, 0, 255};
  }
  EXPECT_TRUE(red);
  // Animation sets in file order, the empty one included; lengths are the last key times.
  ASSERT_EQ(model.animations.size(), 3u);
  EXPECT_EQ(model.animations[0].name, "Rest");
  EXPECT_EQ(model.animations[1].name, "Empty");
  // Dropping the empty set would move Lower from index 2 to index 1.
  EXPECT_TRUE(model.animations[1].tracks.empty());
  EXPECT_EQ(model.animations[1].length, 0.0f);
  EXPECT_EQ(model.animations[2].name, "Lower");
  EXPECT_EQ(model.animations[2].length, 100.0f);
  ASSERT_EQ(model.animations[2].tracks.size(), 1u);  // the unknown frame's track is dropped
  EXPECT_EQ(model.animations[2].tracks[0].frame, 1);
  EXPECT_EQ(model.animations[2].tracks[0].rotations.size(), 2u);
  EXPECT_EQ(model.animations[2].tracks[0].positions.size(), 2u);
  // Bounds in the bind pose: the bar reaches x = 4 at height 5.
  EXPECT_EQ(model.boundsMax.x, 4.0f);
  EXPECT_EQ(model.boundsMax.y, 5.5f);
}

TEST(XParser, ReadsOtherForms) {
  const std::string crossing = ReadSample("crossing.x");
  struct Case {
    const char* name;
    std::string text;
  };
  // Renaming MeshNormals checks two things at once: an unknown block is skipped, and a mesh
  // without normals is still accepted.
  const std::vector<Case> cases = {
      {"64-bit floats header, top-level mesh", ReadSample("triangle.x")},
      {"matrix keys, n-gon, reference after the keys", ReadSample("matrix_keys.x")},
      {"CRLF",
       [&] {
         // Puts a carriage return before each newline, so this case has the sample's content and
         // differs only in its line ends.
         std::string s;
         for (char c : crossing) {
           if (c == '\n') s += '\r';
           s += c;
         }
         return s;
       }()},
      {"version 0302", Replace(crossing, "xof 0303", "xof 0302")},
      {"no MeshNormals", Replace(crossing, "MeshNormals {", "IgnoredNormals {")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case keeps the meshes of an earlier one from hiding a parse that
    // produced none.
    ModelData model;
    std::string error;
    EXPECT_TRUE(Parse(c.text, model, error)) << error;
    EXPECT_FALSE(model.meshes.empty());
    for (const auto& mesh : model.meshes) {
      // Every index must be below its own mesh's vertex count; one equal to the count would
      // already point past the end.
      for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    }
  }
  ModelData model;
  std::string error;
  ASSERT_TRUE(Parse(ReadSample("matrix_keys.x"), model, error));
  // A polygon of n corners becomes n - 2 triangles: 5 corners give 3 triangles, or 9 indices.
  EXPECT_EQ(model.meshes[0].indices.size(), 9u);  // a pentagon
  EXPECT_EQ(model.animations.at(0).tracks.at(0).matrices.size(), 2u);
  EXPECT_EQ(model.animations[0].length, 10.0f);
}

TEST(XParser, RefusesBadFiles) {
  const std::string crossing = ReadSample("crossing.x");
  // All 200 braces are closed again, so the depth is the only thing wrong with this text.
  std::string deep = "xof 0303txt 0032\n";
  for (int i = 0; i < 200; ++i) deep += "Frame F" + std::to_string(i) + " {\n";
  for (int i = 0; i < 200; ++i) deep += "}\n";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // Each sample case spoils one detail, and its reason is a piece of the expected message, so
  // rewording a parser error means changing it here too. The header replacements have the same
  // length as the originals, which keeps the fields after them in place. The garbage text needs
  // its explicit length of 20 because it begins with a zero byte, where a plain C string would
  // end.
  const std::vector<Case> cases = {
      {"empty", "", "not a DirectX"},
      {"garbage", std::string("\0\1\2\3garbage garbage", 20), "not a DirectX"},
      {"binary", Replace(crossing, "0303txt ", "0303bin "), "binary"},
      {"compressed text", Replace(crossing, "0303txt ", "0303tzip"), "compressed"},
      {"compressed binary", Replace(crossing, "0303txt ", "0303bzip"), "compressed"},
      {"float size", Replace(crossing, "txt 0032", "txt 0016"), "header"},
      {"face index out of range", Replace(crossing, "4;0,1,2,3;;", "4;0,1,2,4;;"),
       "face vertex index 4 out of range"},
      {"negative face index", Replace(crossing, "4;0,1,2,3;;", "4;0,-1,2,3;;"), "out of range"},
      {"normal index out of range", Replace(crossing, "4;0,0,0,0;;", "4;0,0,0,1;;"),
       "normal index 1"},
      {"normal face count", Replace(crossing, "   1;\n   4;0,0,0,0;;", "   2;\n   4;0,0,0,0;;"),
       "MeshNormals has 2 faces"},
      {"material index out of range", Replace(crossing, "    1;\n    1;;", "    1;\n    2;;"),
       "material index 2"},
      {"material list short of materials", Replace(crossing, "   {Red}\n", ""), "gives 0"},
      {"unknown material", Replace(crossing, "{Red}", "{Blue}"), "unknown material Blue"},
      {"huge vertex count", Replace(crossing, "  4;\n  -0.5", "  2000000000;\n  -0.5"),
       "does not fit"},
      {"huge key count", Replace(crossing, "   0;\n   2;\n", "   0;\n   99999999;\n"),
       "does not fit"},
      {"texture coordinate count", Replace(crossing, "   4;\n   0.0;1.0;", "   3;\n   0.0;1.0;"),
       "MeshTextureCoords has 3"},
      {"vertex colour index", Replace(crossing, "    2;1.0;1.0;", "    3;1.0;1.0;"),
       "vertex colour index 3"},
      {"key value count", Replace(crossing, "100;3;0.0,6.0,0.0", "100;4;0.0,6.0,0.0"),
       "values per key"},
      {"key type", Replace(crossing, "   2;\n   2;\n   0;3;", "   7;\n   2;\n   0;3;"),
       "unknown AnimationKey type 7"},
      {"not a number", Replace(crossing, "-0.5;5.0", "-0.5;five"), "a vertex"},
      {"nan", Replace(crossing, "-0.5;5.0", "-0.5;nan"), "a vertex"},
      {"frames nested too deeply", deep, "nested too deeply"},
      {"cut off", crossing.substr(0, crossing.find("MeshMaterialList")), "not closed"},
      {"unterminated string", Replace(crossing, "\"stripes.bmp\"", "\"stripes.bmp"),
       "TextureFilename without a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelData model;
    std::string error;
    EXPECT_FALSE(Parse(c.text, model, error));
    // Checking the message as well as the refusal shows that the parser stopped at the intended
    // fault and not at some earlier one.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(XParser, EveryPrefixOfTheSampleIsHandled) {
  const std::string text = ReadSample("crossing.x");
  // Cuts after 0, 3, 6 and so on bytes, so many fall in the middle of a word or number. Results
  // are not checked, since the test only asks that each call returns.
  for (std::size_t n = 0; n < text.size(); n += 3) {
    ModelData model;
    std::string error;
    // The view is not zero-terminated at n: the rest of the sample follows directly, so the parser
    // has to go by the view's length.
    gamelib::ParseX(std::string_view(text).substr(0, n), "a.x", model, error);
  }
}

TEST(XParser, KeysOutOfOrderAreSortedByTime) {
  ModelData model;
  std::string error;
  // The identity key moved after the scaled one: times 20 and 10.
  ASSERT_TRUE(Parse(Replace(ReadSample("matrix_keys.x"), "   0;16;", "   20;16;"), model, error))
      << error;
  const auto& keys = model.animations.at(0).tracks.at(0).matrices;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].time, 10.0f);
  // The scale of 2 shows that each matrix moved together with its time; sorting the times alone
  // would leave the identity's 1 here.
  EXPECT_EQ(keys[0].m.m[0], 2.0f);
  EXPECT_EQ(keys[1].time, 20.0f);
  // The length follows the largest time, 20, although that key comes first in the file.
  EXPECT_EQ(model.animations[0].length, 20.0f);
}

}  // namespace
