// The model store: handles, duplicates sharing data, placement, the rotation order and
// direction, and what every operation does with handles that are no model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "model_fixtures.h"

namespace {

class ModelStore : public ::testing::Test {
 protected:
  void TearDown() override { gamelib::ModelsReset(); }
  int32_t Floor() {
    return fixtures::ModelFromMqo(fixtures::MqoOfQuads(fixtures::Floor(-1, 1, -1, 1, 0)));
  }
};

Vec3 WorldPoint(int32_t model, Vec3 p) {
  return gamelib::TransformPoint(gamelib::ModelWorldMatrix(*gamelib::FindModel(model)), p);
}

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(ModelStore, DuplicatesShareTheLoadedDataAndStartAtTheOrigin) {
  const int32_t a = Floor();
  ASSERT_GE(a, 0);
  SetModelPosition(a, {5, 6, 7});
  SetModelRotation(a, {0.1f, 0.2f, 0.3f});
  const int32_t b = DuplicateModel(a);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(gamelib::FindModel(a)->data.get(), gamelib::FindModel(b)->data.get());
  ExpectNear(GetModelPosition(b), {0, 0, 0});
  ExpectNear(GetModelRotation(b), {0, 0, 0});
  ExpectNear(GetModelPosition(a), {5, 6, 7});  // the source is untouched
  // Moving the duplicate leaves the source where it is.
  SetModelPosition(b, {1, 1, 1});
  ExpectNear(GetModelPosition(a), {5, 6, 7});
}

TEST_F(ModelStore, PositionAndRotationAreKeptAsSet) {
  const int32_t m = Floor();
  EXPECT_EQ(SetModelPosition(m, {1.5f, -2, 1e5f}), 0);
  EXPECT_EQ(SetModelRotation(m, {0, -3.1415927f, 0.5f}), 0);
  const Vec3 p = GetModelPosition(m), r = GetModelRotation(m);
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 1e5f);
  EXPECT_EQ(r.y, -3.1415927f);
  EXPECT_EQ(r.z, 0.5f);
}

TEST_F(ModelStore, NoModelHandlesDoNothing) {
  const int32_t m = Floor();
  for (int32_t h : {-1, -7, m + 1, 1 << 30}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(gamelib::FindModel(h), nullptr);
    EXPECT_EQ(DuplicateModel(h), -1);
    EXPECT_EQ(SetModelPosition(h, {1, 2, 3}), -1);
    EXPECT_EQ(SetModelRotation(h, {1, 2, 3}), -1);
    ExpectNear(GetModelPosition(h), {0, 0, 0});
    ExpectNear(GetModelRotation(h), {0, 0, 0});
    EXPECT_EQ(TestSegment(h, -1, {0, 1, 0}, {0, -1, 0}).HitFlag, 0);
    EXPECT_EQ(BuildCollisionGrid(h, -1, 4, 4, 4), -1);
    EXPECT_EQ(AttachAnimation(h, 0, -1, 0), -1);
    EXPECT_EQ(GetAnimationLength(h, 0), -1.0f);
  }
}

TEST_F(ModelStore, ResetEndsEveryHandle) {
  const int32_t m = Floor();
  gamelib::ModelsReset();
  EXPECT_EQ(gamelib::FindModel(m), nullptr);
  EXPECT_EQ(SetModelPosition(m, {1, 2, 3}), -1);
}

TEST_F(ModelStore, LoadModelRefusesMissingAndUnknownFiles) {
  EXPECT_EQ(LoadModel(u"model/no such model.mqo"), -1);
  EXPECT_EQ(LoadModel(u"model/no such model.x"), -1);
  EXPECT_EQ(LoadModel(u"model/readme.txt"), -1);
  EXPECT_EQ(LoadModel(nullptr), -1);
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ModelStore, LoadModelReadsFilesChoosingTheParserByExtension) {
  // Loose files, with relative paths as the program names them, below the tests' data folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directories(TEST_DATA_DIR);
  std::filesystem::current_path(TEST_DATA_DIR);
  struct Restore {
    std::filesystem::path path;
    ~Restore() { std::filesystem::current_path(path); }
  } restore{previous};
  const std::string dir = "data/models_test/model/";
  const std::string quad = fixtures::MqoOfQuads(fixtures::Floor(-1, 1, -1, 1, 0), 2);
  std::string textured = quad;
  textured.replace(textured.find("dif(0.800)"), 10, "tex(\"tex\\wood.bmp\")");
  textured.replace(textured.find("dif(0.800)"), 10, "tex(\"..\\..\\..\\secret.bmp\")");
  WriteFile(dir + "Floor.MQO", textured);
  WriteFile(dir + "broken.mqo", quad.substr(0, quad.size() / 2));
  WriteFile(dir + "tri.x",
            "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n"
            " 3;0,1,2;;\n}\n");
  WriteFile(dir + "mesh.mqo.txt", quad);

  const int32_t floor = LoadModel(u"data/models_test/model/Floor.MQO");
  ASSERT_GE(floor, 0);
  const auto& data = *gamelib::FindModel(floor)->data;
  ASSERT_EQ(data.materials.size(), 2u);
  EXPECT_EQ(data.materials[0].texture, "data/models_test/model/tex/wood.bmp");
  EXPECT_EQ(data.materials[1].texture, "");  // leaves the model's folder: untextured
  EXPECT_GE(LoadModel(u"data\\models_test\\model\\tri.x"), 0);
  EXPECT_EQ(LoadModel(u"data/models_test/model/broken.mqo"), -1);
  EXPECT_EQ(LoadModel(u"data/models_test/model/mesh.mqo.txt"), -1);
  // Two loads of one file are independent models with their own data.
  const int32_t again = LoadModel(u"data/models_test/model/Floor.MQO");
  EXPECT_NE(gamelib::FindModel(again)->data.get(), &data);
}

TEST_F(ModelStore, PositiveYAngleTurnsXTowardsMinusZ) {
  const int32_t m = Floor();
  SetModelRotation(m, {0, 3.1415927f / 2, 0});
  ExpectNear(WorldPoint(m, {1, 0, 0}), {0, 0, -1});
  ExpectNear(WorldPoint(m, {0, 0, 1}), {1, 0, 0});
}

TEST_F(ModelStore, RotationYMinusHeadingFacesTheHeading) {
  // Headings are measured from +x towards +z; a model's +x must point along
  // (cos h, 0, sin h) when its rotation about y is -h.
  const int32_t m = Floor();
  for (float degrees : {0.0f, 30.0f, 90.0f, 135.0f, 180.0f, 270.0f, 315.0f}) {
    SCOPED_TRACE(degrees);
    const float h = degrees * 3.1415927f / 180.0f;
    SetModelRotation(m, {0, -h, 0});
    ExpectNear(WorldPoint(m, {1, 0, 0}), {std::cos(h), 0, std::sin(h)});
  }
}

TEST_F(ModelStore, RotationsApplyXThenYThenZThenThePosition) {
  const int32_t m = Floor();
  const float q = 3.1415927f / 2;
  SetModelRotation(m, {q, q, 0});
  // x first takes +y to +z, then y takes +z to +x (the other order would give +z).
  ExpectNear(WorldPoint(m, {0, 1, 0}), {1, 0, 0});
  SetModelRotation(m, {0, q, q});
  // y first takes +x to -z, which z then leaves alone (z first would give -z... never: it
  // would take +x to +y, which y keeps).
  ExpectNear(WorldPoint(m, {1, 0, 0}), {0, 0, -1});
  ExpectNear(WorldPoint(m, {0, 1, 0}), {-1, 0, 0});  // y keeps +y, z takes it to -x
  SetModelRotation(m, {q, 0, 0});
  ExpectNear(WorldPoint(m, {0, 0, 1}), {0, -1, 0});
  SetModelPosition(m, {10, 20, 30});
  ExpectNear(WorldPoint(m, {0, 0, 1}), {10, 19, 30});
}

TEST_F(ModelStore, MultiplyComposesRightToLeft) {
  gamelib::Mat4 t;  // translate by (1, 2, 3)
  t.m[12] = 1;
  t.m[13] = 2;
  t.m[14] = 3;
  gamelib::Mat4 s;  // scale by 2
  s.m[0] = s.m[5] = s.m[10] = 2;
  ExpectNear(gamelib::TransformPoint(gamelib::Multiply(t, s), {1, 1, 1}), {3, 4, 5});
  ExpectNear(gamelib::TransformPoint(gamelib::Multiply(s, t), {1, 1, 1}), {4, 6, 8});
}

}  // namespace
