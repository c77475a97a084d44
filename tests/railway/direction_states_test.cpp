// The direction state machine against the recording stand-in: the whole transition table, what
// entering each state sets, and the level-crossing trigger with its bells.
#include "direction_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras.h"
#include "crossing.h"
#include "recording_gamelib.h"
#include "run.h"
#include "trains.h"

namespace {

// States run from 0 to 11, so -1 can't be mistaken for one. It also marks a state that already
// fits the piece: state 4 on kind 2 must not be entered again, since entry would put the curve
// angle back to 270.
constexpr int32_t kUnchanged = -1;

// New state by piece kind (rows) and present state (columns), written out from the direction
// each state arrives in: +x 0, 8, 11; -x 1, 5, 6; +z 2, 4, 10; -z 3, 7, 9.
constexpr int32_t kExpectedNext[8][12] = {
    // 0   1   2   3   4   5   6   7   8   9  10  11
    {-1, -1, -1, -1, -1, 1, 1, -1, 0, -1, -1, 0},      // 0 StraightX
    {-1, -1, -1, -1, 2, -1, -1, 3, -1, 3, 2, -1},      // 1 StraightZ
    {4, -1, -1, 5, -1, -1, -1, 5, 4, 5, -1, 4},        // 2 Curve270To360: 8 -> 4 and stays 4
    {7, -1, 6, -1, 6, -1, -1, -1, 7, -1, 6, 7},        // 3 Curve0To90
    {-1, 9, 8, -1, 8, 9, 9, -1, -1, -1, 8, -1},        // 4 Curve90To180
    {-1, 10, -1, 11, -1, 10, 10, 11, -1, 11, -1, -1},  // 5 Curve180To270
    {-1, -1, -1, -1, -1, 1, 1, -1, 0, -1, -1, 0},      // 6 CrossingX
    {-1, -1, -1, -1, -1, 1, 1, -1, 0, -1, -1, 0},      // 7 StraightXAlt
};

// What a car must hold after entering a state. The straight states leave the curve angle as it
// was, so curveAngle counts only where setsCurveAngle is true.
struct Entry {
  bool setsCurveAngle;
  float curveAngle;
  float heading;
  float yAngle;  // the model's rotation about y: minus the heading in radians, as a float
};
// Indexed by state number. Headings are not brought into one turn: state 4 has 360 and state 5 has
// -90, giving -6.2831855 and +1.5707964 about y. The tests compare these exactly, so the literals
// must be the rounded float results.
const Entry kEntry[12] = {
    {false, 0, 0, 0.0f},          {false, 0, 180, -3.1415927f},  {false, 0, 90, -1.5707964f},
    {false, 0, 270, -4.712389f},  {true, 270, 360, -6.2831855f}, {true, 0, -90, 1.5707964f},
    {true, 0, 90, -1.5707964f},   {true, 90, 0, 0.0f},           {true, 180, 90, -1.5707964f},
    {true, 90, 180, -3.1415927f}, {true, 270, 180, -3.1415927f}, {true, 180, 270, -4.712389f},
};

// Neither stale value occurs in kEntry, so a field that still holds one was not written, and a
// wrongly skipped write can't pass by luck.
constexpr float kStaleAngle = 12.5f;
constexpr float kStaleHeading = 33.0f;

class DirectionStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    crossing = new LevelCrossing;
    sounds = {LoadSound(u"sound/train.mp3", 3, -1), LoadSound(u"sound/fumikiri_t.mp3", 3, -1),
              LoadSound(u"sound/fumikiri.mp3", 3, -1)};
    // Drops the calls made by loading, so that a test sees only what its own steps cause.
    rec::calls.clear();
  }
  void TearDown() override {
    delete crossing;
    rec::Reset();
  }
  TrainCar MakeCar(int32_t state) {
    TrainCar car;
    car.Model = nextCarModel++;
    rec::models[car.Model].file = "model/ef65.mqo";
    rec::models[car.Model].rotation = Vec3{0.25f, 0.0f, -0.5f};
    car.State = state;
    car.CurveAngle = kStaleAngle;
    car.Heading = kStaleHeading;
    return car;
  }
  // Only the kind varies; the other fields stay fixed, so a differing result can't come from them.
  static TrackSlot Slot(int32_t kind) { return TrackSlot{100, kind, Vec3{400, 0, 400}}; }

  LevelCrossing* crossing = nullptr;
  SoundSet sounds;
  int32_t nextCarModel = 500;
};

// Goes through all 96 pairs with a new car each. For example, kind 2 with state 8 must give state
// 4, heading 360 and curve angle 270.
TEST_F(DirectionStatesTest, TransitionTableOverEveryKindAndState) {
  for (int32_t kind = 0; kind < 8; ++kind) {
    for (int32_t state = 0; state < 12; ++state) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " state " + std::to_string(state));
      TrainCar car = MakeCar(state);
      // In the bird's-eye view the far bell is the one asked, and a sounding bell blocks the
      // start. Without this, kind 6 would start the crossing on entering state 0 or 1.
      rec::sounds[sounds.BellFarSound].playing = true;  // keep the crossing out of this test
      rec::calls.clear();
      UpdateDirectionState(car, Slot(kind), sounds, BirdsEye, *crossing);
      const int32_t next = kExpectedNext[kind][state];
      if (next == kUnchanged) {
        EXPECT_EQ(car.State, state);
        EXPECT_EQ(car.Heading, kStaleHeading);
        EXPECT_EQ(car.CurveAngle, kStaleAngle);
        EXPECT_TRUE(rec::calls.empty()) << "nothing is entered";
        continue;
      }
      EXPECT_EQ(car.State, next);
      EXPECT_EQ(car.Heading, kEntry[next].heading);
      EXPECT_EQ(car.CurveAngle,
                kEntry[next].setsCurveAngle ? kEntry[next].curveAngle : kStaleAngle);
      // A second entry in the same update, set off by the state just written, would turn the model
      // twice and fail here.
      EXPECT_EQ(rec::CountCalls("SetModelRotation"), 1) << "exactly one state is entered";
      EXPECT_EQ(rec::models[car.Model].rotation.y, kEntry[next].yAngle);
    }
  }
}

TEST_F(DirectionStatesTest, KindOutsideTheTableChangesNothing) {
  for (int32_t kind : {-1, 8, 1000}) {
    TrainCar car = MakeCar(Arc0To90Rising);
    UpdateDirectionState(car, Slot(kind), sounds, BirdsEye, *crossing);
    EXPECT_EQ(car.State, Arc0To90Rising);
    EXPECT_EQ(car.Heading, kStaleHeading);
  }
  // MakeCar logs nothing, so one check after the loop covers all three kinds.
  EXPECT_TRUE(rec::calls.empty());
}

TEST_F(DirectionStatesTest, EnteringEachStateSetsItsAnglesAndTurnsTheModelAboutYOnly) {
  for (int32_t state = 0; state < 12; ++state) {
    SCOPED_TRACE(state);
    TrainCar car = MakeCar(state);
    rec::calls.clear();
    // Calls the entry step directly, without the transition table. StraightX is not the crossing
    // piece, so even states 0 and 1 ask no bell and only the two rotation calls remain. The
    // rotation is read first because setting it replaces all three axes.
    EnterDirectionState(car, Slot(StraightX), sounds, CrossingView, *crossing);
    EXPECT_EQ(car.Heading, kEntry[state].heading);
    EXPECT_EQ(car.CurveAngle,
              kEntry[state].setsCurveAngle ? kEntry[state].curveAngle : kStaleAngle);
    EXPECT_EQ(rec::CallNames(), (std::vector<std::string>{"GetModelRotation", "SetModelRotation"}));
    const Vec3 r = rec::models[car.Model].rotation;
    EXPECT_EQ(r.x, 0.25f);
    EXPECT_EQ(r.y, kEntry[state].yAngle);
    EXPECT_EQ(r.z, -0.5f);
  }
}

TEST_F(DirectionStatesTest, CarWithoutModelStillGetsItsState) {
  TrainCar car = MakeCar(Arc0To90Rising);
  // State and heading live in the car itself, so they must change even when there is no model to
  // turn.
  car.Model = -1;
  UpdateDirectionState(car, Slot(CrossingX), sounds, BirdsEye, *crossing);
  EXPECT_EQ(car.State, RunMinusX);
  EXPECT_EQ(car.Heading, 180.0f);
}

// Coming off the curve onto the crossing piece (state 6 -> 1, or 8/11 -> 0 the other way).
TEST_F(DirectionStatesTest, CrossingStartsWithTheBellOfTheViewWhenThatBellIsSilent) {
  struct Case {
    int32_t mode;
    int32_t from;
  };
  for (Case c : {Case{FixedView, Arc0To90Rising}, Case{CrossingView, Arc0To90Rising},
                 Case{OnBoardSplit, Arc180To270Rising}, Case{BirdsEye, Arc90To180Falling}}) {
    SCOPED_TRACE(c.mode);
    const int32_t bell = c.mode == CrossingView ? sounds.BellNearSound : sounds.BellFarSound;
    // Each case leaves its bell playing. The far bell started for FixedView would otherwise block
    // the OnBoardSplit case, which asks the same one.
    for (auto& [h, s] : rec::sounds) s.playing = false;
    TrainCar car = MakeCar(c.from);
    rec::calls.clear();
    UpdateDirectionState(car, Slot(CrossingX), sounds, c.mode, *crossing);
    // The order is part of the check: the bell is asked first, then the crossing switches its
    // animation, then the bell starts, and the car's model is turned last.
    EXPECT_EQ(rec::CallNames(),
              (std::vector<std::string>{"IsSoundPlaying", "DetachAnimation", "AttachAnimation",
                                        "GetAnimationLength", "StartSound", "GetModelRotation",
                                        "SetModelRotation"}));
    EXPECT_EQ(rec::CallsNamed("IsSoundPlaying")[0].args[0], bell);
    EXPECT_EQ(rec::CallsNamed("StartSound")[0].args, (std::vector<double>{double(bell), 1, 1}));
    EXPECT_EQ(rec::CallsNamed("AttachAnimation")[0].args[1], 1);
    EXPECT_TRUE(crossing->Active);
    EXPECT_EQ(crossing->CurAnim, 1);
    EXPECT_EQ(crossing->StepCount, 0);
  }
}

TEST_F(DirectionStatesTest, NothingStartsWhileTheChosenBellSounds) {
  rec::sounds[sounds.BellFarSound].playing = true;
  TrainCar car = MakeCar(Arc0To90Rising);
  UpdateDirectionState(car, Slot(CrossingX), sounds, BirdsEye, *crossing);
  EXPECT_EQ(car.State, RunMinusX) << "the car changes its own state all the same";
  EXPECT_EQ(rec::models[car.Model].rotation.y, -3.1415927f);
  EXPECT_EQ(rec::CountCalls("StartSound"), 0);
  EXPECT_EQ(rec::CountCalls("AttachAnimation"), 0);
  EXPECT_FALSE(crossing->Active);

  // The far bell rings, but beside the crossing the near bell is the one asked.
  TrainCar next = MakeCar(Arc0To90Rising);
  UpdateDirectionState(next, Slot(CrossingX), sounds, CrossingView, *crossing);
  EXPECT_TRUE(crossing->Active);
  ASSERT_EQ(rec::CountCalls("StartSound"), 1);
  EXPECT_EQ(rec::CallsNamed("StartSound")[0].args[0], sounds.BellNearSound);
}

// The bell is still asked once per view, hence two calls, but the answer for handle -1 must not
// count as silence, or the crossing would run without a bell.
TEST_F(DirectionStatesTest, ABellThatFailedToLoadStartsNothing) {
  SoundSet missing{sounds.TrainSound, -1, -1};
  for (int32_t mode : {CrossingView, BirdsEye}) {
    TrainCar car = MakeCar(Arc0To90Rising);
    UpdateDirectionState(car, Slot(CrossingX), missing, mode, *crossing);
    EXPECT_EQ(car.State, RunMinusX);
  }
  EXPECT_EQ(rec::CountCalls("IsSoundPlaying"), 2);
  EXPECT_EQ(rec::CountCalls("StartSound"), 0);
  EXPECT_FALSE(crossing->Active);
}

TEST_F(DirectionStatesTest, AStartWhileActiveRestartsTheCrossing) {
  StartCrossing(*crossing);
  // Animation 2 takes over after step 700, so 800 steps end 100 steps into it. StartCrossing
  // sounds no bell itself, so the far bell is still silent and the car's trigger gets through.
  for (int i = 0; i < 800; ++i) StepAndDrawCrossing(*crossing);
  ASSERT_EQ(crossing->CurAnim, 2);
  TrainCar car = MakeCar(Arc0To90Rising);
  UpdateDirectionState(car, Slot(CrossingX), sounds, BirdsEye, *crossing);
  EXPECT_TRUE(crossing->Active);
  EXPECT_EQ(crossing->CurAnim, 1);
  EXPECT_EQ(crossing->PrevAnim, 2);
  EXPECT_EQ(crossing->StepCount, 0);
  EXPECT_EQ(crossing->PlayTime, 0.0f);
}

TEST_F(DirectionStatesTest, OnlyAChangeIntoAStraightXStateOnTheCrossingPieceTriggers) {
  // Running along the crossing already, as train 1 does from the start: no change, no start.
  for (int32_t state : {RunPlusX, RunMinusX}) {
    TrainCar car = MakeCar(state);
    UpdateDirectionState(car, Slot(CrossingX), sounds, BirdsEye, *crossing);
  }
  // A change into RunPlusX on a plain straight, and into a curve state: no bell is asked.
  TrainCar offCurve = MakeCar(Arc180To270Rising);
  UpdateDirectionState(offCurve, Slot(StraightX), sounds, BirdsEye, *crossing);
  EXPECT_EQ(offCurve.State, RunPlusX);
  // State 9 on StraightZ becomes state 3, a run along -z, so this is a change that ends neither
  // along x nor on the crossing piece.
  TrainCar ontoStraightZ = MakeCar(Arc90To180Rising);
  UpdateDirectionState(ontoStraightZ, Slot(StraightZ), sounds, BirdsEye, *crossing);
  // Covers all four cars above: the bell is not even asked unless both the change and the piece
  // call for it.
  EXPECT_EQ(rec::CountCalls("IsSoundPlaying"), 0);
  EXPECT_FALSE(crossing->Active);
}

}  // namespace
