// Trains and cars against the recording stand-in: the car models, and every car as the four
// trains stand after building (place, state, heading, model, turn), with nothing rung.
#include "trains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras.h"
#include "crossing.h"
#include "direction_states.h"
#include "layout.h"
#include "recording_gamelib.h"
#include "run.h"

namespace {

const std::vector<std::string> kCarFiles = {
    "model/ef65.mqo", "model/kasha1.mqo", "model/kasha2.mqo", "model/kasha3.mqo",
    "model/ed75.mqo", "model/kasha4.mqo", "model/kasha5.mqo", "model/dd51.mqo"};

struct ExpectedTrain {
  float z;
  int32_t state;
  float heading;
  std::vector<int> models;  // CarModels index per filled place
  std::vector<float> xs;
};

const ExpectedTrain kExpected[4] = {
    {0, RunPlusX, 0, {0, 1, 2, 2, 2, 1, 3}, {200, 140, 102, 64, 26, -12, -50}},
    {400, RunMinusX, 180, {4, 6, 5, 6, 5}, {200, 280, 360, 440, 520}},
    {-45, RunMinusX, 180, {7, 3, 3, 3, 3, 3, 3}, {200, 260, 298, 336, 374, 412, 450}},
    {-445, RunPlusX, 0, {7, 5, 5, 6, 6, 5, 5}, {200, 120, 40, -40, -120, -200, -280}},
};

class TrainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    LoadTrackModels(trackModels);
    BuildTrackLayout(trackModels, layout);
    sounds = {7, 8, 9};  // no such sounds: a bell test would give -1, which is never a start
  }
  void TearDown() override {
    delete[] trains;
    delete carModels;
    rec::Reset();
  }
  // Builds with a crossing made first, as start-up does; the log then holds the build alone.
  void Build(int32_t mode) {
    camera.Mode = mode;
    carModels = LoadCarModels();
    rec::calls.clear();
    trains = BuildTrains(*carModels, layout.data(), sounds, camera, crossing);
  }

  TrackModels trackModels{};
  TrackLayout layout;
  SoundSet sounds;
  RailCamera camera{};
  LevelCrossing crossing;
  CarModels* carModels = nullptr;
  Train* trains = nullptr;
};

TEST_F(TrainsTest, CarModelsAreLoadedOnceEachInIndexOrder) {
  rec::calls.clear();
  CarModels* models = LoadCarModels();
  const std::vector<rec::Call> loads = rec::CallsNamed("LoadModel");
  ASSERT_EQ(loads.size(), 8u);
  ASSERT_EQ(rec::calls.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(loads[i].text, kCarFiles[i]);
    EXPECT_EQ((*models)[i], loads[i].args[0]);
  }
  delete models;
}

TEST_F(TrainsTest, EveryCarStandsAsTheTableSaysAfterBuilding) {
  Build(BirdsEye);
  for (int t = 0; t < TrainCount; ++t) {
    const ExpectedTrain& e = kExpected[t];
    for (int p = 0; p < CarPlaces; ++p) {
      SCOPED_TRACE("train " + std::to_string(t) + " place " + std::to_string(p));
      const TrainCar& car = trains[t].Cars[p];
      if (p >= static_cast<int>(e.models.size())) {
        EXPECT_EQ(car.Model, -1);
        continue;
      }
      ASSERT_NE(car.Model, -1);
      const rec::ModelState& m = rec::models[car.Model];
      EXPECT_EQ(m.source, (*carModels)[e.models[p]]) << "a duplicate of " << kCarFiles[e.models[p]];
      EXPECT_EQ(m.position.x, e.xs[p]);
      EXPECT_EQ(m.position.y, 0.0f);
      EXPECT_EQ(m.position.z, e.z);
      EXPECT_EQ(car.State, e.state);
      EXPECT_EQ(car.Heading, e.heading);
      EXPECT_EQ(m.rotation.y, e.heading == 0 ? 0.0f : -3.1415927f);
      EXPECT_EQ(m.rotation.x, 0.0f);
      EXPECT_EQ(m.rotation.z, 0.0f);
      EXPECT_EQ(car.Speed, 1.0f);
      EXPECT_EQ(car.TurnRate, 0.2864788770675659f);
      EXPECT_EQ(car.RideHeight, 0.0f);
    }
  }
}

TEST_F(TrainsTest, StartTurnRateIsTheSpeedControlsFormulaAtSpeedOne) {
  const float speed = 1.0f;
  const float rate = speed * 360.0f / 200.0f * 0.5f / 3.1415927f;
  EXPECT_EQ(rate, 0.2864788770675659f);
}

TEST_F(TrainsTest, EachCarIsDuplicatedPlacedThenTurnedAndEmptyPlacesCallNothing) {
  Build(BirdsEye);
  std::vector<std::string> perCar = {"DuplicateModel", "SetModelPosition", "GetModelRotation",
                                     "SetModelRotation"};
  std::vector<std::string> expected;
  for (int car = 0; car < 26; ++car) expected.insert(expected.end(), perCar.begin(), perCar.end());
  // 26 cars, not 28: train 1's places 5 and 6 cause no call at all.
  EXPECT_EQ(rec::CallNames(), expected);
}

// Train 1 stands on the crossing piece's stretch, and the camera could be beside the crossing:
// still nothing starts, since every car is entered on slot 0, a plain straight.
TEST_F(TrainsTest, BuildingNeverStartsTheCrossingOrRingsABell) {
  for (int32_t mode : {FixedView, CrossingView, OnBoardSplit, BirdsEye}) {
    SCOPED_TRACE(mode);
    rec::Reset();
    LoadTrackModels(trackModels);
    BuildTrackLayout(trackModels, layout);
    LevelCrossing fresh;
    sounds = {LoadSound(u"sound/train.mp3", 3, -1), LoadSound(u"sound/fumikiri_t.mp3", 3, -1),
              LoadSound(u"sound/fumikiri.mp3", 3, -1)};
    CarModels* models = LoadCarModels();
    rec::calls.clear();
    camera.Mode = mode;
    Train* built = BuildTrains(*models, layout.data(), sounds, camera, fresh);
    EXPECT_EQ(rec::CountCalls("IsSoundPlaying"), 0);
    EXPECT_EQ(rec::CountCalls("StartSound"), 0);
    EXPECT_EQ(rec::CountCalls("AttachAnimation"), 0);
    EXPECT_FALSE(fresh.Active);
    EXPECT_EQ(fresh.CurAnim, 0);
    delete[] built;
    delete models;
  }
}

TEST_F(TrainsTest, MissingCarModelLeavesGapsOnlyWhereItIsUsed) {
  rec::script.fileExists = [](const std::string& f) { return f != "model/kasha2.mqo"; };
  Build(BirdsEye);
  for (int p = 0; p < CarPlaces; ++p) {
    const bool kasha2 = p >= 2 && p <= 4;
    EXPECT_EQ(trains[0].Cars[p].Model == -1, kasha2) << "train 0 place " << p;
    EXPECT_NE(trains[2].Cars[p].Model, -1);
    EXPECT_NE(trains[3].Cars[p].Model, -1);
  }
  // A gap still gets its state and heading; only its model does not exist.
  EXPECT_EQ(trains[0].Cars[3].State, RunPlusX);
  EXPECT_EQ(trains[0].Cars[3].Heading, 0.0f);
}

}  // namespace
