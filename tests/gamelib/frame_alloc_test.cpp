// Once warmed up, a frame (clear, models, text, present, messages) makes no C++ allocation in
// the library: the counting operator new sees every one the library's code makes.
#include <gtest/gtest.h>

#include <memory>

#include "allocation_counter.h"
#include "gamelib.h"
#include "library_on_xvfb.h"
#include "model_data.h"
#include "render_camera.h"

namespace {

std::shared_ptr<gamelib::ModelData> Triangle(float x) {
  auto d = std::make_shared<gamelib::ModelData>();
  d->materials.emplace_back();
  gamelib::Mesh mesh;
  for (auto p : {std::array<float, 3>{x - 1, -1, 0}, {x, 1, 0}, {x + 1, -1, 0}}) {
    gamelib::Vertex v;
    v.position = p;
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 1, 2};
  mesh.ranges.push_back({0, 0, 3});
  d->meshes.push_back(mesh);
  d->boundsMin = {x - 1, -1, 0};
  d->boundsMax = {x + 1, 1, 0};
  return d;
}

class FrameAllocationTest : public testxvfb::LibraryOnXvfb {};

TEST_F(FrameAllocationTest, AWarmFrameAllocatesNothing) {
  std::vector<gamelib::ModelInstance> models;
  for (int i = 0; i < 4; ++i) {
    gamelib::ModelInstance inst;
    inst.data = Triangle(static_cast<float>(i) * 3 - 4.5f);
    models.push_back(inst);
  }
  auto frame = [&](int i) {
    ClearFrame();
    RestrictDrawing(0, 0, 1024, 384);
    SetProjectionCentre(512, 192);
    PoseCamera({0, 0, -10}, 0, 0.01f * static_cast<float>(i), 0);
    for (const auto& m : models) gamelib::DrawModelInstance(m);
    LiftDrawRestriction();
    SetProjectionCentre(512, 384);
    DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰");
    PresentFrame();
    PumpWindowMessages();
  };
  frame(0);  // warm-up: GPU copies and the text's texture are made here
  const long before = testalloc::Allocations();
  testalloc::Count(true);
  for (int i = 1; i <= 5; ++i) frame(i);
  testalloc::Count(false);
  EXPECT_EQ(testalloc::Allocations() - before, 0);
  EXPECT_EQ(gamelib::ReadDrawCounts().drawn, 24u);
}

}  // namespace
