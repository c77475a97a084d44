// Train speed control against the recording stand-in: the float sequences of the 0.1 steps and
// their clamps, the turn rate, the polling frames of the keys, the stick, and the train sound
// rules of the split view.
#include "speed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cameras.h"
#include "recording_gamelib.h"
#include "run.h"
#include "trains.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int32_t Faster = 0x20, Slower = 0x40;

std::string Text(const std::string& name, std::vector<double> args) {
  return rec::Call{name, std::move(args), {}}.ToString();
}

std::vector<std::string> SoundCalls() {
  std::vector<std::string> out;
  for (const rec::Call& c : rec::calls)
    if (c.name == "IsSoundPlaying" || c.name == "StartSound" || c.name == "HaltSound")
      out.push_back(c.ToString());
  return out;
}

class SpeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    ResetSpeedPolls();
    InitCameraAndKeys(camera);
    sounds.TrainSound = LoadSound(u"sound/train.mp3", 3, -1);
    rec::script.readPadBits = [this](int32_t selector) {
      return selector == PadKeyboardAndFirstJoypad ? keys : 0;
    };
    rec::script.readSecondStick = [this](int32_t* x, int32_t* y) {
      *x = stickX;
      *y = stickY;
    };
    SetSpeed(1.0f);
    rec::calls.clear();
  }
  void TearDown() override { ResetSpeedPolls(); }

  void SetSpeed(float speed) {
    for (Train& t : trains)
      for (int c = 0; c < CarPlaces; ++c) {
        t.Cars[c].Speed = speed;
        t.Cars[c].TurnRate = TurnRateFor(speed);
      }
  }
  float Speed() const { return trains[0].Cars[0].Speed; }
  // Every place of every train holds the same speed and the turn rate for it.
  void ExpectAllCarsAt(float speed) const {
    for (const Train& t : trains)
      for (int c = 0; c < CarPlaces; ++c) {
        ASSERT_EQ(t.Cars[c].Speed, speed);
        ASSERT_EQ(t.Cars[c].TurnRate, TurnRateFor(speed));
      }
  }
  // The three controls of one frame, as the frame loop calls them.
  void Frame(int32_t mode) {
    PollSpeedUpKey(trains, sounds, mode);
    PollSlowDownKey(trains, sounds, mode);
    PollSpeedStick(trains, sounds, camera, mode);
  }
  void StepAll(bool faster, int32_t mode) {
    for (Train& t : trains) faster ? SpeedUpTrain(t, sounds, mode) : SlowDownTrain(t, sounds, mode);
  }

  Train trains[TrainCount];
  RailCamera camera{};
  SoundSet sounds;
  int32_t keys = 0;
  int32_t stickX = 0, stickY = 0;
};

// The 32-bit float 0.1 does not add up to tenths: the values are those of float arithmetic.
TEST_F(SpeedTest, StepsFollowTheFloatSequencesAndClampAtTheirBounds) {
  struct Case {
    float start;
    bool faster;
    int steps;
    float speed;
  };
  const Case cases[] = {
      {1.0f, true, 10, 2.0000002f},    {1.0f, true, 20, 2.9999993f},  {1.0f, true, 21, 3.0f},
      {1.0f, true, 25, 3.0f},          {1.0f, false, 9, 0.09999993f}, {1.0f, false, 10, 0.0f},
      {3.0f, false, 30, 6.109476e-7f}, {3.0f, false, 31, 0.0f},       {0.0f, true, 30, 2.9999993f},
      {0.0f, true, 31, 3.0f},          {3.0f, true, 1, 3.0f},         {0.0f, false, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.steps << (c.faster ? " faster" : " slower") << " from " << c.start);
    SetSpeed(c.start);
    for (int i = 0; i < c.steps; ++i) StepAll(c.faster, BirdsEye);
    ExpectAllCarsAt(c.speed);
    EXPECT_FALSE(std::signbit(Speed()));  // clamped to positive zero
  }
}

TEST_F(SpeedTest, TurnRateIsWorkedOutLeftToRightWithPiAsAFloat) {
  EXPECT_EQ(TurnRateFor(1.0f), 0.2864788770675659f);
  EXPECT_EQ(TurnRateFor(3.0f), 0.8594367f);
  EXPECT_EQ(TurnRateFor(0.0f), 0.0f);
}

// A step changes only Speed and TurnRate, of every place, the empty ones included.
TEST_F(SpeedTest, StepTouchesOnlySpeedAndTurnRate) {
  TrainCar& car = trains[1].Cars[6];
  car.Model = -1;
  car.Heading = 180.0f;
  car.CurveAngle = 45.0f;
  car.State = 3;
  car.RideHeight = 2.0f;
  SpeedUpTrain(trains[1], sounds, BirdsEye);
  EXPECT_EQ(car.Speed, 1.1f);
  EXPECT_EQ(car.TurnRate, TurnRateFor(1.1f));
  EXPECT_EQ(car.Model, -1);
  EXPECT_EQ(car.Heading, 180.0f);
  EXPECT_EQ(car.CurveAngle, 45.0f);
  EXPECT_EQ(car.State, 3);
  EXPECT_EQ(car.RideHeight, 2.0f);
  EXPECT_EQ(trains[0].Cars[0].Speed, 1.0f);  // one train only
}

// In a polling frame the faster key comes first: at 3.0 the pair gives 2.9 (the faster step is
// cut back first), at 0 it leaves 0 and, in the split view, the sound started then halted.
TEST_F(SpeedTest, FasterAndSlowerHeldTogether) {
  keys = Faster | Slower;
  SetSpeed(3.0f);
  Frame(BirdsEye);
  ExpectAllCarsAt(2.9f);

  ResetSpeedPolls();
  SetSpeed(0.0f);
  rec::calls.clear();
  Frame(OnBoardSplit);
  ExpectAllCarsAt(0.0f);
  const std::string playing = Text("IsSoundPlaying", {1, 1});
  const std::string halt = Text("HaltSound", {1});
  EXPECT_THAT(SoundCalls(),
              ElementsAre(Text("IsSoundPlaying", {1, 0}), Text("StartSound", {1, 3, 1}), playing,
                          playing, playing, halt, halt, halt, halt));
  EXPECT_FALSE(rec::sounds[1].playing);
}

// The keys are read in frames 1, 7, 13, ... only; the stick in every frame, adding its step.
TEST_F(SpeedTest, KeysArePolledEverySixthFrameAndTheStickEveryFrame) {
  keys = Faster;
  std::vector<int> stepped;
  for (int frame = 1; frame <= 14; ++frame) {
    const float before = Speed();
    rec::calls.clear();
    Frame(BirdsEye);
    if (Speed() != before) stepped.push_back(frame);
    const int reads = rec::CountCalls("ReadPadBits");
    EXPECT_EQ(reads, frame % 6 == 1 ? 2 : 0) << "frame " << frame;
    EXPECT_EQ(rec::CountCalls("ReadSecondStick"), 1);
  }
  EXPECT_THAT(stepped, ElementsAre(1, 7, 13));

  // Stick to the right with the faster key held: two steps in a polling frame, one otherwise.
  ResetSpeedPolls();
  SetSpeed(1.0f);
  stickX = 1000;
  Frame(BirdsEye);
  ExpectAllCarsAt(1.0f + 0.1f + 0.1f);
  Frame(BirdsEye);
  ExpectAllCarsAt(1.0f + 0.1f + 0.1f + 0.1f);
  stickX = -1;
  keys = 0;
  Frame(BirdsEye);
  ExpectAllCarsAt(1.0f + 0.1f + 0.1f + 0.1f - 0.1f);
}

TEST_F(SpeedTest, PressBetweenPollingFramesHasNoEffect) {
  Frame(BirdsEye);  // frame 1, nothing held
  keys = Faster | Slower;
  for (int frame = 2; frame <= 6; ++frame) Frame(BirdsEye);
  keys = 0;
  Frame(BirdsEye);  // frame 7, released
  ExpectAllCarsAt(1.0f);
}

// The running-train sound follows the speed in the split view only.
TEST_F(SpeedTest, TrainSoundRulesInTheSplitView) {
  const std::string silent = Text("IsSoundPlaying", {1, 0});
  const std::string playing = Text("IsSoundPlaying", {1, 1});
  const std::string start = Text("StartSound", {1, 3, 1});
  const std::string halt = Text("HaltSound", {1});
  struct Case {
    const char* name;
    int32_t mode;
    float speed;
    bool faster;
    bool wasPlaying;
    std::vector<std::string> sound;
  };
  const Case cases[] = {
      {"faster, silent",
       OnBoardSplit,
       1.0f,
       true,
       false,
       {silent, start, playing, playing, playing}},
      {"faster, playing: not restarted",
       OnBoardSplit,
       1.0f,
       true,
       true,
       {playing, playing, playing, playing}},
      {"faster at the top",
       OnBoardSplit,
       3.0f,
       true,
       false,
       {silent, start, playing, playing, playing}},
      {"slower to 0", OnBoardSplit, 0.1f, false, true, {halt, halt, halt, halt}},
      {"slower standing: halted again", OnBoardSplit, 0.0f, false, false, {halt, halt, halt, halt}},
      {"slower, still running", OnBoardSplit, 1.0f, false, true, {}},
      {"faster, bird's-eye", BirdsEye, 1.0f, true, false, {}},
      {"slower to 0, fixed view", FixedView, 0.1f, false, true, {}},
      {"faster, crossing view", CrossingView, 0.0f, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSpeed(c.speed);
    rec::sounds[1].playing = c.wasPlaying;
    rec::calls.clear();
    StepAll(c.faster, c.mode);
    EXPECT_THAT(SoundCalls(), ElementsAreArray(c.sound));
  }
}

// From top speed the sound stops only at the thirty-first slower step, when the speed is 0.
TEST_F(SpeedTest, SplitViewSoundStopsAtTheThirtyFirstSlowerStepFromTop) {
  SetSpeed(3.0f);
  rec::sounds[1].playing = true;
  for (int i = 1; i <= 30; ++i) StepAll(false, OnBoardSplit);
  EXPECT_EQ(rec::CountCalls("HaltSound"), 0);
  EXPECT_TRUE(rec::sounds[1].playing);
  StepAll(false, OnBoardSplit);
  EXPECT_EQ(rec::CountCalls("HaltSound"), 4);
  EXPECT_FALSE(rec::sounds[1].playing);
}

TEST_F(SpeedTest, TrainSoundThatFailedToLoadIsNeverStarted) {
  sounds.TrainSound = -1;
  StepAll(true, OnBoardSplit);
  EXPECT_EQ(rec::CountCalls("StartSound"), 0);
  EXPECT_EQ(rec::CountCalls("IsSoundPlaying"), 4);
}

// The stick's vertical axis raises the bird's-eye view without limit and lowers it only while
// it is above 100; the other views ignore it.
TEST_F(SpeedTest, StickRaisesAndLowersTheBirdsEyeView) {
  struct Case {
    int32_t mode;
    float height;
    int32_t y;
    float after;
  };
  const Case cases[] = {
      {BirdsEye, 1000, 1, 1010},     {BirdsEye, 1000, -1, 990},  {BirdsEye, 110, -1000, 100},
      {BirdsEye, 100, -1, 100},      {BirdsEye, 100, 1, 110},    {BirdsEye, 1000, 0, 1000},
      {BirdsEye, 100.5f, -1, 90.5f}, {FixedView, 1000, 1, 1000}, {OnBoardSplit, 1000, -1, 1000},
      {CrossingView, 1000, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "y " << c.y << " at " << c.height << " in mode " << c.mode);
    camera.Height = c.height;
    stickY = c.y;
    PollSpeedStick(trains, sounds, camera, c.mode);
    EXPECT_EQ(camera.Height, c.after);
    ExpectAllCarsAt(1.0f);  // the vertical axis leaves the speed alone
  }
  // Held down from 200: 100 after ten frames, and there it stays.
  camera.Height = 200.0f;
  stickY = -1;
  for (int i = 0; i < 15; ++i) PollSpeedStick(trains, sounds, camera, BirdsEye);
  EXPECT_EQ(camera.Height, 100.0f);
}

}  // namespace
