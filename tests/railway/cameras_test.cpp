// Cameras and view controls against the recording stand-in: the mode keys with their train
// sound actions, the direction keys per mode with their clamps, the wheel, and where each
// view puts the library's camera.
#include "cameras.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_gamelib.h"
#include "run.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int32_t F1 = 0x800, F2 = 0x200, F3 = 0x400, F4 = 0x100;
constexpr int32_t Left = 0x2, Right = 0x4, Up = 0x8, Down = 0x1;
constexpr float Pi = 3.1415927f;

std::string Text(const std::string& name, std::vector<double> args) {
  return rec::Call{name, std::move(args), {}}.ToString();
}

std::vector<std::string> Logged(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const rec::Call& c : rec::calls)
    for (const std::string& n : names)
      if (c.name == n) out.push_back(c.ToString());
  return out;
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    InitCameraAndKeys(camera);
    sounds.TrainSound = LoadSound(u"sound/train.mp3", 3, -1);
    rec::script.readPadBits = [this](int32_t selector) {
      return selector == PadKeyboardAndFirstJoypad ? bits : 0;
    };
    rec::calls.clear();
  }

  // One frame of camera input with these bits held (and `turns` wheel notches since the last).
  void Frame(int32_t held, int32_t turns = 0) {
    bits = held;
    rec::wheelTurns = turns;
    rec::calls.clear();
    HandleCameraInput(camera, sounds);
  }

  RailCamera camera{};
  SoundSet sounds;
  int32_t bits = 0;
};

TEST_F(CameraTest, StartsInTheBirdsEyeViewWithTheSevenKeyAssignments) {
  rec::Reset();
  RailCamera fresh{};
  InitCameraAndKeys(fresh);
  EXPECT_EQ(fresh.Mode, BirdsEye);
  EXPECT_EQ(fresh.Height, 1000.0f);
  EXPECT_EQ(fresh.TurnAngle, 0.0f);
  EXPECT_EQ(fresh.PosX, 0.0f);
  EXPECT_EQ(fresh.PosZ, 0.0f);
  EXPECT_EQ(std::u16string(fresh.ModeNames[0]), u"注視");
  EXPECT_EQ(std::u16string(fresh.ModeNames[1]), u"注視");
  EXPECT_EQ(std::u16string(fresh.ModeNames[2]), u"車載");
  EXPECT_EQ(std::u16string(fresh.ModeNames[3]), u"俯瞰");
  // Bit, key: F1, F2, F3, F4, Z, X, Space; each the one key of its bit. No camera is placed.
  EXPECT_THAT(Logged({"AssignKeysToPadBit", "AimCamera", "PoseCamera"}),
              ElementsAre(Text("AssignKeysToPadBit", {1, 0x800, 0x3B, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x200, 0x3C, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x400, 0x3D, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x100, 0x3E, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x20, 0x2C, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x40, 0x2D, -1, -1, -1}),
                          Text("AssignKeysToPadBit", {1, 0x1000, 0x39, -1, -1, -1})));
}

// Mode keys act in the order F1, F2, F3, F4: each does its sound action, the last sets the mode.
TEST_F(CameraTest, ModeKeysSetTheModeAndStartOrStopTheTrainSound) {
  const std::string halt = Text("HaltSound", {1});
  const std::string start = Text("StartSound", {1, 3, 1});
  struct Case {
    int32_t startMode;
    int32_t held;
    int32_t mode;
    std::vector<std::string> sound;
    bool playingAfter;
  };
  const Case cases[] = {
      {BirdsEye, 0, BirdsEye, {}, false},
      {BirdsEye, F1, FixedView, {halt}, false},
      {BirdsEye, F2, CrossingView, {halt}, false},
      {BirdsEye, F3, OnBoardSplit, {start}, true},
      {OnBoardSplit, F4, BirdsEye, {halt}, false},
      {FixedView, F1, FixedView, {halt}, false},  // its own mode: kept, the action repeated
      {BirdsEye, F1 | F3, OnBoardSplit, {halt, start}, true},
      {BirdsEye, F3 | F4, BirdsEye, {start, halt}, false},
      {FixedView, F1 | F2 | F3 | F4, BirdsEye, {halt, halt, start, halt}, false},
      {OnBoardSplit, F3, OnBoardSplit, {start}, true},  // restarted, playing or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " in mode " << c.startMode);
    camera.Mode = c.startMode;
    rec::sounds[sounds.TrainSound].playing = false;
    Frame(c.held);
    EXPECT_EQ(camera.Mode, c.mode);
    EXPECT_THAT(Logged({"HaltSound", "StartSound"}), ElementsAreArray(c.sound));
    EXPECT_EQ(rec::sounds[sounds.TrainSound].playing, c.playingAfter);
  }
}

TEST_F(CameraTest, F3HeldStartsTheSoundAgainEveryFrame) {
  for (int frame = 0; frame < 4; ++frame) {
    Frame(F3);
    EXPECT_THAT(Logged({"HaltSound", "StartSound", "IsSoundPlaying"}),
                ElementsAre(Text("StartSound", {1, 3, 1})));
  }
}

// Every control is read anew for its own test: eight pad reads, one wheel read, one placement.
TEST_F(CameraTest, EachFrameReadsEveryControlOnceAndPlacesTheCamera) {
  Frame(0);
  EXPECT_EQ(rec::CountCalls("ReadPadBits"), 8);
  EXPECT_EQ(rec::CountCalls("TakeWheelTurns"), 1);
  EXPECT_EQ(rec::CallsNamed("TakeWheelTurns")[0].args[0], 1.0);  // read and reset
  EXPECT_EQ(rec::calls.back().ToString(), Text("AimCamera", {0, 1000, 50, 0, 0, 100}));
  // Nothing touched: the record stays, the same spot is placed again.
  const RailCamera before = camera;
  Frame(0);
  EXPECT_EQ(camera.Height, before.Height);
  EXPECT_EQ(camera.PosX, before.PosX);
  EXPECT_EQ(camera.PosZ, before.PosZ);
  EXPECT_EQ(camera.TurnAngle, before.TurnAngle);
  EXPECT_EQ(rec::calls.back().ToString(), Text("AimCamera", {0, 1000, 50, 0, 0, 100}));
}

TEST_F(CameraTest, DirectionKeysActByMode) {
  struct Case {
    int32_t mode;
    int32_t held;
    float turn, x, z;
  };
  const Case cases[] = {
      {FixedView, Left, -2, 0, 0},       {FixedView, Right, 2, 0, 0},
      {FixedView, Up | Down, 0, 0, 0},   {CrossingView, Left, -2, 0, 0},
      {CrossingView, Right, 2, 0, 0},    {CrossingView, Up, 0, 0, 0},
      {OnBoardSplit, Left, 0, 0, 0},     {OnBoardSplit, Right | Up, 0, 0, 0},
      {OnBoardSplit, Down, 0, 0, 0},     {BirdsEye, Left, 0, -10, 0},
      {BirdsEye, Right, 0, 10, 0},       {BirdsEye, Up, 0, 0, 10},
      {BirdsEye, Down, 0, 0, -10},       {BirdsEye, Left | Up, 0, -10, 10},
      {BirdsEye, Left | Right, 0, 0, 0}, {BirdsEye, Up | Down, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " in mode " << c.mode);
    InitCameraAndKeys(camera);
    camera.Mode = c.mode;
    Frame(c.held);
    EXPECT_EQ(camera.TurnAngle, c.turn);
    EXPECT_EQ(camera.PosX, c.x);
    EXPECT_EQ(camera.PosZ, c.z);
    EXPECT_EQ(camera.Height, 1000.0f);
  }
}

// The turn angle is shared by the two fixed views and never wrapped.
TEST_F(CameraTest, TurnAngleCarriesOverAndIsNeverWrapped) {
  camera.Mode = FixedView;
  for (int i = 0; i < 180; ++i) Frame(Right);
  EXPECT_EQ(camera.TurnAngle, 360.0f);
  camera.Mode = CrossingView;
  Frame(Right);
  EXPECT_EQ(camera.TurnAngle, 362.0f);
  for (int i = 0; i < 200; ++i) Frame(Left);
  EXPECT_EQ(camera.TurnAngle, -38.0f);
}

// From 0 the bounds are reached exactly, and one step further is clamped back. Keys held
// together at a bound: the first key's step is clamped before the second one's.
TEST_F(CameraTest, BirdsEyePositionIsClampedAfterEachOwnKeysStep) {
  struct Case {
    const char* name;
    int32_t held;
    int frames;
    float startX, startZ;
    float x, z;
  };
  const Case cases[] = {
      {"80 left", Left, 80, 0, 0, -800, 0},
      {"81 left", Left, 81, 0, 0, -800, 0},
      {"90 right", Right, 90, 0, 0, 900, 0},
      {"91 right", Right, 91, 0, 0, 900, 0},
      {"120 up", Up, 120, 0, 0, 0, 1200},
      {"121 up", Up, 121, 0, 0, 0, 1200},
      {"30 down", Down, 30, 0, 0, 0, -300},
      {"31 down", Down, 31, 0, 0, 0, -300},
      {"left+right at -800", Left | Right, 1, -800, 0, -790, 0},
      {"left+right at 900", Left | Right, 1, 900, 0, 900, 0},
      {"up+down at 1200", Up | Down, 1, 0, 1200, 0, 1190},
      {"up+down at -300", Up | Down, 1, 0, -300, 0, -300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitCameraAndKeys(camera);
    camera.PosX = c.startX;
    camera.PosZ = c.startZ;
    for (int i = 0; i < c.frames; ++i) Frame(c.held);
    EXPECT_EQ(camera.PosX, c.x);
    EXPECT_EQ(camera.PosZ, c.z);
  }
}

// Each bound is tested only inside its own key's test, strictly, in every mode.
TEST_F(CameraTest, BoundsAreTestedOnlyByTheirOwnKeyInEveryMode) {
  struct Case {
    int32_t mode;
    int32_t held;
    float startX, startZ, x, z;
  };
  const Case cases[] = {
      {FixedView, Right, -1000, 0, -1000, 0},   // the right key tests only the upper bound
      {FixedView, Left, -1000, 0, -800, 0},     // the left key clamps even outside mode 3
      {OnBoardSplit, Up, 0, 2000, 0, 1200},     // the up key clamps PosZ in the split view
      {OnBoardSplit, Down, 0, 2000, 0, 2000},   // the down key tests only the lower bound
      {BirdsEye, 0, -1000, 2000, -1000, 2000},  // no key, no test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " in mode " << c.mode);
    InitCameraAndKeys(camera);
    camera.Mode = c.mode;
    camera.PosX = c.startX;
    camera.PosZ = c.startZ;
    Frame(c.held);
    EXPECT_EQ(camera.PosX, c.x);
    EXPECT_EQ(camera.PosZ, c.z);
  }
}

TEST_F(CameraTest, WheelRaisesAndLowersOnlyTheBirdsEyeViewByAtMost100) {
  struct Case {
    int32_t mode;
    float height;
    int32_t turns;  // net: + away from the user, - towards
    float after;
  };
  const Case cases[] = {
      {BirdsEye, 1000, -1, 1100},  {BirdsEye, 1000, -7, 1100},    {BirdsEye, 1000, 1, 900},
      {BirdsEye, 1000, 5, 900},    {BirdsEye, 1000, 0, 1000},     {BirdsEye, 200, 1, 100},
      {BirdsEye, 100, 1, 100},     {BirdsEye, 110, 1, 10},        {BirdsEye, 10, -1, 110},
      {FixedView, 1000, -3, 1000}, {CrossingView, 1000, 2, 1000}, {OnBoardSplit, 1000, -1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.turns << " turns at " << c.height << " in mode " << c.mode);
    InitCameraAndKeys(camera);
    camera.Mode = c.mode;
    camera.Height = c.height;
    Frame(0, c.turns);
    EXPECT_EQ(camera.Height, c.after);
    EXPECT_EQ(rec::wheelTurns, 0);  // counted and cleared in every mode
  }
}

TEST_F(CameraTest, WheelTurnedOutsideTheBirdsEyeViewIsDiscarded) {
  camera.Mode = FixedView;
  Frame(0, -4);
  Frame(F4);  // to the bird's-eye view, no further turns
  EXPECT_EQ(camera.Mode, BirdsEye);
  EXPECT_EQ(camera.Height, 1000.0f);
}

TEST_F(CameraTest, PlaceCameraPutsEachViewWhereItBelongs) {
  struct Case {
    int32_t mode;
    float turn, height, x, z;
    std::vector<std::string> placed;
  };
  const float quarter = 90.0f * Pi / 180.0f;
  const float back = -36.0f * Pi / 180.0f;
  const Case cases[] = {
      {FixedView, 0, 1000, 0, 0, {Text("PoseCamera", {0, 17, -15, 0, 0, 0})}},
      {FixedView, 90, 1000, 0, 0, {Text("PoseCamera", {0, 17, -15, 0, quarter, 0})}},
      {CrossingView, -36, 1000, 0, 0, {Text("PoseCamera", {400, 10, 370, 0, back, 0})}},
      {BirdsEye, 0, 700, 120, -40, {Text("AimCamera", {120, 700, 10, 120, 0, 60})}},
      {BirdsEye, 0, 1000, -800, 1200, {Text("AimCamera", {-800, 1000, 1250, -800, 0, 1300})}},
      {OnBoardSplit, 0, 1000, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    camera.Mode = c.mode;
    camera.TurnAngle = c.turn;
    camera.Height = c.height;
    camera.PosX = c.x;
    camera.PosZ = c.z;
    rec::calls.clear();
    PlaceCamera(camera);
    EXPECT_THAT(Logged({"PoseCamera", "AimCamera"}), ElementsAreArray(c.placed));
  }
}

// Leaving the split view places the new mode's camera in the same call; entering it leaves the
// camera to the split view.
TEST_F(CameraTest, LeavingTheSplitViewPlacesTheNewCameraAtOnce) {
  camera.Mode = OnBoardSplit;
  Frame(F1);
  EXPECT_THAT(Logged({"PoseCamera", "AimCamera"}),
              ElementsAre(Text("PoseCamera", {0, 17, -15, 0, 0, 0})));
  Frame(F3);
  EXPECT_THAT(Logged({"PoseCamera", "AimCamera"}), ElementsAre());
}

// 90 ahead of the car along its heading, at the absolute heights 20 and 18, whatever its y.
TEST_F(CameraTest, OnBoardCameraRidesAheadOfTheCar) {
  struct Case {
    bool hasModel;
    Vec3 at;
    float heading;
    float px, pz, tx, tz;
  };
  const Case cases[] = {
      {true, {250, 33, -45}, 0, 340, -45, 350, -45},
      {true, {250, -7, -45}, 90, 250, 45, 250, 55},
      {true, {-300, 0, 600}, 180, -390, 600, -400, 600},
      {true, {0, 0, 0}, 270, 0, -90, 0, -100},
      {true,
       {10, 0, 20},
       45,
       10 + 63.6396103f,
       20 + 63.6396103f,
       10 + 70.7106781f,
       20 + 70.7106781f},
      {false, {}, 0, 90, 0, 100, 0},  // no model: relative to the origin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    rec::calls.clear();
    int32_t model = -1;
    if (c.hasModel) {
      model = LoadModel(u"model/ef65.mqo");
      SetModelPosition(model, c.at);
    }
    rec::calls.clear();
    AimOnBoardCamera(model, c.heading);
    const std::vector<rec::Call> aims = rec::CallsNamed("AimCamera");
    ASSERT_EQ(aims.size(), 1u);
    ASSERT_EQ(rec::calls.front().ToString(), Text("GetModelPosition", {double(model)}));
    const std::vector<double>& a = aims[0].args;
    EXPECT_NEAR(a[0], c.px, 1e-3);
    EXPECT_EQ(a[1], 20.0);
    EXPECT_NEAR(a[2], c.pz, 1e-3);
    EXPECT_NEAR(a[3], c.tx, 1e-3);
    EXPECT_EQ(a[4], 18.0);
    EXPECT_NEAR(a[5], c.tz, 1e-3);
  }
}

}  // namespace
