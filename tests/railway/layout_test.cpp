// The track layout against the recording stand-in: model names and loads, the 48 pieces in
// their fill order (each placed before its grid is built), the empty slots, the scenery.
#include "layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cameras.h"
#include "crossing.h"
#include "recording_gamelib.h"
#include "run.h"
#include "track_following.h"
#include "track_oracle.h"
#include "trains.h"

namespace {

// Builds the layout against a fake model library, then compares the fake's call log and model
// records, and the slot table, with a piece table written out by hand. Log, records and script are
// globals, so the fixture resets the fake around each test. Track models have to be loaded before
// the layout is built, since every piece is a duplicate of the model of its kind. The last test
// goes further and moves a one-car train over the finished layout.
struct Piece {
  int32_t slot, kind;
  float x, z;
};

// The layout in the order in which the slots are filled.
std::vector<Piece> ExpectedFillOrder() {
  std::vector<Piece> order = {
      {0, 7, 0, 0},      {1, 0, 200, 0},    {2, 0, -200, 0},    {3, 0, 400, 0},
      {4, 2, 700, 200},  {5, 3, 700, 200},  {6, 5, -300, 200},  {7, 1, -500, 300},
      {8, 1, -500, 500}, {9, 4, -300, 600}, {10, 3, -300, 600}, {11, 5, 100, 600},
      {12, 6, 400, 400}, {13, 0, 600, 0},
  };
  // Two parallel rows of 15 pieces, x from -1200 to 1600, filled in turn: i = 0 gives slot 14 then
  // 29, i = 14 gives 28 then 43.
  for (int i = 0; i < 15; ++i) {
    const float x = static_cast<float>(-1200 + 200 * i);
    order.push_back({14 + i, 0, x, -45});
    order.push_back({29 + i, 0, x, -445});
  }
  // Slots 44 to 49 are in no row of this table, so the tests expect them to stay empty.
  for (Piece p : std::vector<Piece>{
           {50, 2, 1700, -245}, {51, 3, 1700, -245}, {52, 4, -1300, -245}, {53, 5, -1300, -245}})
    order.push_back(p);
  return order;
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { rec::Reset(); }
  void TearDown() override { rec::Reset(); }
};

TEST_F(LayoutTest, TrackModelNamesAreFormattedIntoOneBufferAndLoadedInKindOrder) {
  TrackModels models{};
  LoadTrackModels(models);
  const std::vector<rec::Call> formats = rec::CallsNamed("wsprintfW");
  const std::vector<rec::Call> loads = rec::CallsNamed("LoadModel");
  ASSERT_EQ(formats.size(), 8u);
  ASSERT_EQ(loads.size(), 8u);
  std::vector<std::string> expectedOrder;
  for (int k = 0; k < 8; ++k) {
    const std::string name = "model/senro" + std::to_string(k) + ".mqo";
    // 11 characters up to the digit, the digit, and 4 for the extension; this holds only while k
    // has one digit.
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(formats[k].text, name);
    EXPECT_EQ(formats[k].args[0], formats[0].args[0]) << "one buffer serves every name";
    EXPECT_EQ(loads[k].text, name);
    EXPECT_EQ(models[k], rec::HandleOf(name));
    expectedOrder.push_back("wsprintfW");
    expectedOrder.push_back("LoadModel");
  }
  EXPECT_EQ(rec::CallNames(), expectedOrder) << "each name is loaded before the next is built";
}

TEST_F(LayoutTest, FortyEightPiecesInFillOrderEachPlacedBeforeItsGrid) {
  TrackModels models{};
  LoadTrackModels(models);
  // Drops the 16 format and load calls, so that piece i starts at index 3 * i; the handles in
  // models stay usable.
  rec::calls.clear();
  TrackLayout layout;
  BuildTrackLayout(models, layout);

  const std::vector<Piece> order = ExpectedFillOrder();
  ASSERT_EQ(order.size(), 48u);
  // 3 * 48 = 144 calls exactly, so an empty slot must cause no call; the indexing below relies on
  // this size.
  ASSERT_EQ(rec::calls.size(), 3 * order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const Piece& p = order[i];
    SCOPED_TRACE("slot " + std::to_string(p.slot));
    const rec::Call& dup = rec::calls[3 * i];
    const rec::Call& place = rec::calls[3 * i + 1];
    const rec::Call& grid = rec::calls[3 * i + 2];
    const TrackSlot& slot = layout[p.slot];
    ASSERT_EQ(dup.name, "DuplicateModel");
    EXPECT_EQ(dup.args[0], models[p.kind]);
    // The log keeps the source handle in args[0] and the new duplicate's handle in args[1].
    EXPECT_EQ(dup.args[1], slot.Model);
    ASSERT_EQ(place.name, "SetModelPosition");
    EXPECT_EQ(place.args, (std::vector<double>{double(slot.Model), p.x, 0, p.z}));
    ASSERT_EQ(grid.name, "BuildCollisionGrid");
    EXPECT_EQ(grid.args, (std::vector<double>{double(slot.Model), -1, 64, 4, 64}));
    EXPECT_EQ(slot.Kind, p.kind);
    EXPECT_EQ(slot.Pos.x, p.x);
    EXPECT_EQ(slot.Pos.y, 0.0f);
    EXPECT_EQ(slot.Pos.z, p.z);
    EXPECT_EQ(rec::models[slot.Model].source, models[p.kind]);
  }

  std::set<int32_t> filled;
  for (const Piece& p : order) filled.insert(p.slot);
  std::set<int32_t> handles;
  int kindCount[8] = {};
  for (int32_t s = 0; s < TrackSlotCount; ++s) {
    // An empty slot is only known by Model == -1; skipping it keeps its unchecked Kind from being
    // used as an index into kindCount.
    if (!filled.count(s)) {
      EXPECT_EQ(layout[s].Model, -1) << "slot " << s;
      continue;
    }
    handles.insert(layout[s].Model);
    ++kindCount[layout[s].Kind];
  }
  EXPECT_EQ(handles.size(), 48u) << "every piece is a model instance of its own";
  // Kind 0 comes to 34: slots 1, 2, 3 and 13 plus the 30 pieces of the two rows. The eight counts
  // add up to 48.
  EXPECT_EQ(std::vector<int>(kindCount, kindCount + 8),
            (std::vector<int>{34, 2, 2, 3, 2, 3, 1, 1}));
}

TEST_F(LayoutTest, MissingKindLeavesItsSlotsEmpty) {
  // Has to be set before the load, where the missing file turns into handle -1. Kind 2 is used by
  // slots 4 and 50 only; slot 5, at the same position as 4, shows that other kinds are still
  // placed.
  rec::script.fileExists = [](const std::string& f) { return f != "model/senro2.mqo"; };
  TrackModels models{};
  LoadTrackModels(models);
  TrackLayout layout;
  BuildTrackLayout(models, layout);
  EXPECT_EQ(models[2], -1);
  EXPECT_EQ(layout[4].Model, -1);
  EXPECT_EQ(layout[50].Model, -1);
  EXPECT_NE(layout[5].Model, -1);
}

TEST_F(LayoutTest, GroundAndTwoSeparateTunnels) {
  int32_t ground = -1;
  LoadGround(ground);
  TunnelModels tunnels{};
  LoadTunnels(tunnels);
  EXPECT_EQ(rec::models[ground].file, "model/ground.mqo");
  // Each tunnel needs a handle of its own, because the position belongs to the model: with a
  // shared one, the second placement would move the first.
  ASSERT_NE(tunnels[0], tunnels[1]);
  for (int32_t t : tunnels) {
    EXPECT_EQ(rec::models[t].file, "model/tunnel.mqo");
    EXPECT_EQ(rec::models[t].source, -1) << "loaded, not duplicated";
  }
  // The ground is loaded but never positioned, and each tunnel is placed before the next is
  // loaded.
  EXPECT_EQ(rec::CallNames(),
            (std::vector<std::string>{"LoadModel", "LoadModel", "SetModelPosition", "LoadModel",
                                      "SetModelPosition"}));
  const Vec3 p0 = rec::models[tunnels[0]].position, p1 = rec::models[tunnels[1]].position;
  EXPECT_EQ(std::vector<float>({p0.x, p0.y, p0.z}), std::vector<float>({1600, 0, -35}));
  EXPECT_EQ(std::vector<float>({p1.x, p1.y, p1.z}), std::vector<float>({-1200, 0, -35}));
}

// The slot table's joints: where two pieces meet, the car is on the lower-numbered one. The
// oracle gives the pieces overlapping ends, as real models have.
TEST_F(LayoutTest, JointsResolveToTheLowerNumberedSlot) {
  TrackModels models{};
  LoadTrackModels(models);
  TrackLayout layout;
  BuildTrackLayout(models, layout);
  oracle::Install(layout);
  LevelCrossing crossing;
  SoundSet sounds;
  struct Joint {
    float x, z;
    int32_t slot, other;
  };
  // Slots 0 and 1, for example, stand at x = 0 and x = 200 and meet halfway, at x = 100. In each
  // row the slot expected to win comes first.
  const Joint joints[] = {{900, 200, 4, 5},    {700, 0, 4, 13},    {100, 0, 0, 1},
                          {700, 400, 5, 12},   {100, 400, 11, 12}, {1700, -45, 28, 51},
                          {-1300, -45, 14, 52}};
  for (const Joint& j : joints) {
    SCOPED_TRACE(std::to_string(j.x) + ", " + std::to_string(j.z));
    Train train;
    // With every other place empty, the segment tests logged below can only come from the car in
    // place 0.
    for (int p = 0; p < CarPlaces; ++p) train.Cars[p].Model = -1;
    train.Cars[0].Model = DuplicateModel(models[0]);
    // Written straight into the fake's record, which puts the car exactly on the joint.
    rec::models[train.Cars[0].Model].position = Vec3{j.x, 0, j.z};
    // Both pieces are under the car ...
    EXPECT_TRUE(oracle::OnStretch(layout[j.slot], j.x, j.z));
    EXPECT_TRUE(oracle::OnStretch(layout[j.other], j.x, j.z));
    rec::calls.clear();
    AdvanceTrain(train, layout.data(), sounds, BirdsEye, crossing);
    // ... and the search stops at the first: the last piece tested is the lower slot's.
    std::vector<rec::Call> tests = rec::CallsNamed("TestSegment");
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.back().args[0], layout[j.slot].Model);
  }
}

}  // namespace
