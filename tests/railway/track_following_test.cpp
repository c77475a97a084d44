// Track following against the recording stand-in: the search for the piece under a car, the
// order of a car's calls in a frame, straight and curve motion with the seam and wrap cases.
#include "track_following.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cameras.h"
#include "crossing.h"
#include "direction_states.h"
#include "layout.h"
#include "recording_gamelib.h"
#include "run.h"
#include "track_oracle.h"
#include "trains.h"

namespace {

constexpr float kRate = 0.2864788770675659f;

class TrackFollowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    LoadTrackModels(models);
    BuildTrackLayout(models, layout);
    crossing = new LevelCrossing;
    for (int p = 0; p < CarPlaces; ++p) train.Cars[p].Model = -1;
    rec::calls.clear();
  }
  void TearDown() override {
    delete crossing;
    rec::Reset();
  }
  // A car of its own model at (x, y, z).
  TrainCar& PlaceCar(int place, int32_t state, float x, float y, float z) {
    TrainCar& car = train.Cars[place];
    car = TrainCar{};
    car.Model = DuplicateModel(models[0]);
    rec::models[car.Model].position = Vec3{x, y, z};
    car.State = state;
    rec::calls.clear();  // the log then holds what the test does next
    return car;
  }
  Vec3 PositionOf(const TrainCar& car) { return rec::models[car.Model].position; }
  void Advance() { AdvanceTrain(train, layout.data(), sounds, BirdsEye, *crossing); }

  TrackModels models{};
  TrackLayout layout;
  SoundSet sounds;
  LevelCrossing* crossing = nullptr;
  Train train;
};

TEST_F(TrackFollowingTest, EmptyPlacesCauseNoCall) {
  Advance();
  EXPECT_TRUE(rec::calls.empty());
}

TEST_F(TrackFollowingTest, SearchTestsEveryFilledSlotInOrderWithAVerticalSegment) {
  TrainCar& car = PlaceCar(0, RunPlusX, 5000, 2.5f, 5000);  // over nothing
  Advance();
  const std::vector<rec::Call> tests = rec::CallsNamed("TestSegment");
  std::vector<double> tested;
  for (const rec::Call& t : tests) {
    tested.push_back(t.args[0]);
    EXPECT_EQ(std::vector<double>(t.args.begin() + 1, t.args.end()),
              (std::vector<double>{-1, 5000, 12.5, 5000, 5000, -7.5, 5000}));
  }
  std::vector<double> filled;
  for (const TrackSlot& s : layout)
    if (s.Model != -1) filled.push_back(s.Model);
  EXPECT_EQ(tested, filled) << "48 tests in slot order; the empty slots are never tested";
  // The position read once for the search, and nothing after the search failed.
  std::vector<std::string> expected = {"GetModelPosition"};
  expected.insert(expected.end(), filled.size(), "TestSegment");
  EXPECT_EQ(rec::CallNames(), expected);
  EXPECT_EQ(car.State, RunPlusX);
}

TEST_F(TrackFollowingTest, CarOverNoPieceStaysPutForGood) {
  TrainCar& car = PlaceCar(0, Arc0To90Rising, 5000, 0, 5000);
  car.CurveAngle = 45;
  car.Heading = 135;
  rec::models[car.Model].rotation = Vec3{0, 1, 0};
  const TrainCar before = car;
  for (int frame = 0; frame < 3; ++frame) Advance();
  EXPECT_EQ(rec::CountCalls("SetModelPosition"), 0);
  EXPECT_EQ(rec::CountCalls("SetModelRotation"), 0);
  EXPECT_EQ(car.State, before.State);
  EXPECT_EQ(car.CurveAngle, before.CurveAngle);
  EXPECT_EQ(car.Heading, before.Heading);
}

TEST_F(TrackFollowingTest, OneCarsCallsInOneFrame) {
  oracle::Install(layout);
  // On slot 2 (a straight along x) coming off slot 6's curve: enters RunPlusX, then moves.
  TrainCar& car = PlaceCar(0, Arc180To270Rising, -250, 0, 1);
  Advance();
  EXPECT_EQ(rec::CallNames(),
            (std::vector<std::string>{"GetModelPosition", "TestSegment", "TestSegment",
                                      "TestSegment", "GetModelRotation", "SetModelRotation",
                                      "GetModelPosition", "SetModelPosition"}));
  EXPECT_EQ(car.State, RunPlusX);
  EXPECT_EQ(PositionOf(car).x, -249.0f);
  EXPECT_EQ(PositionOf(car).z, 0.0f) << "put on the piece's line";

  // On slot 4 (a curve) in its state already: the curve's calls, the piece's height read.
  rec::calls.clear();
  TrainCar& onCurve = PlaceCar(0, Arc270To360Rising, 700, 0, 0);
  onCurve.CurveAngle = 270;
  rec::models[layout[4].Model].position.y = 3;  // its height comes from the piece's model
  Advance();
  std::vector<std::string> expected = {"GetModelPosition"};
  expected.insert(expected.end(), 5, "TestSegment");
  for (const char* n :
       {"GetModelRotation", "SetModelRotation", "GetModelPosition", "SetModelPosition"})
    expected.push_back(n);
  EXPECT_EQ(rec::CallNames(), expected);
  EXPECT_EQ(rec::calls[rec::calls.size() - 2].args[0], layout[4].Model);
  EXPECT_EQ(PositionOf(onCurve).y, 3.0f);
}

TEST_F(TrackFollowingTest, CrossingStartsWhenACarComesOffTheCurveOntoTheCrossingPiece) {
  oracle::Install(layout);
  sounds = {LoadSound(u"sound/train.mp3", 3, -1), LoadSound(u"sound/fumikiri_t.mp3", 3, -1),
            LoadSound(u"sound/fumikiri.mp3", 3, -1)};
  TrainCar& car = PlaceCar(0, Arc0To90Rising, 690, 0, 400);  // past slot 5's end
  Advance();
  EXPECT_EQ(car.State, RunMinusX);
  EXPECT_TRUE(crossing->Active);
  EXPECT_TRUE(rec::sounds[sounds.BellFarSound].playing);
  EXPECT_EQ(PositionOf(car).x, 689.0f);
}

TEST_F(TrackFollowingTest, StraightMotionAlongEachAxis) {
  struct Case {
    int32_t kind;
    float heading, speed;
    Vec3 from, to;
  };
  const Vec3 start{10, 4, 20};
  const TrackSlot pieceAt{77, 0, Vec3{300, 0, -45}};
  const Case cases[] = {
      {StraightX, 0, 1, start, {11, 0.5f, -45}},
      {CrossingX, 180, 2.5f, start, {7.5f, 0.5f, -45}},
      {StraightXAlt, 0, 0, start, {10, 0.5f, -45}},  // speed 0: only put on the line
      {StraightZ, 90, 1, start, {300, 0.5f, 21}},
      {StraightZ, 270, 3, start, {300, 0.5f, 17}},
      // A curve heading on a straight: along the axis by cos / sin of that heading.
      {StraightX,
       45,
       2,
       start,
       {static_cast<float>(10 + std::cos(45 * 3.1415927f / 180) * 2), 0.5f, -45}},
      {Curve0To90, 90, 1, start, start},  // not a straight: stays where it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " heading " + std::to_string(c.heading));
    TrainCar& car = PlaceCar(0, Arc0To90Rising, c.from.x, c.from.y, c.from.z);
    car.Heading = c.heading;
    car.Speed = c.speed;
    car.RideHeight = 0.5f;
    TrackSlot piece = pieceAt;
    piece.Kind = c.kind;
    rec::calls.clear();
    MoveOnStraight(car, piece);
    const Vec3 p = PositionOf(car);
    EXPECT_NEAR(p.x, c.to.x, 1e-5);
    EXPECT_EQ(p.y, c.to.y);
    EXPECT_NEAR(p.z, c.to.z, 1e-5);
    EXPECT_EQ(car.State, Arc0To90Rising);
    EXPECT_EQ(car.Heading, c.heading);
    EXPECT_EQ(rec::CallNames(), (std::vector<std::string>{"GetModelPosition", "SetModelPosition"}));
  }
}

TEST_F(TrackFollowingTest, ACurveStateOnAStraightKeepsItsStateThroughAFrame) {
  oracle::Install(layout);
  TrainCar& car = PlaceCar(0, Arc0To90Falling, 200, 0, 0);  // on slot 1, a plain straight
  car.Heading = 0;
  car.CurveAngle = 30;
  Advance();
  EXPECT_EQ(car.State, Arc0To90Falling) << "not in the straight's lists";
  EXPECT_EQ(car.CurveAngle, 30.0f);
  EXPECT_EQ(PositionOf(car).x, 201.0f);
  EXPECT_EQ(rec::CountCalls("SetModelRotation"), 0);
}

struct CurveCase {
  int32_t state;
  float angle, rate;
  float angleAfter, headingAfter;
};

// The seams: rising past 360 wraps to exactly 0, falling below 0 to exactly 360; exactly 360
// and exactly 0 stay; the heading follows the angle after the wrap.
TEST_F(TrackFollowingTest, CurveStepsWrapsAndHeadings) {
  const CurveCase cases[] = {
      {Arc270To360Rising, 270, kRate, 270 + kRate, 360 + kRate},
      {Arc270To360Rising, 359.8f, kRate, 0, 90},
      {Arc0To90Rising, 359.5f, 0.5f, 360, 450},  // reaches 360 exactly: stays
      {Arc90To180Rising, 360, 0, 360, 450},
      {Arc180To270Rising, 200, kRate, 200 + kRate, 290 + kRate},
      {Arc270To360Falling, 0.1f, kRate, 360, 630},
      {Arc270To360Falling, 0, kRate, 360, 630},
      {Arc270To360Falling, 0, 0, 0, 270},
      {Arc270To360Falling, 300, kRate, 300 - kRate, 570 - kRate},
      {Arc0To90Falling, 0.1f, kRate, 360, 270},
      {Arc90To180Falling, 0.2f, kRate, 360, 270},
      {Arc180To270Falling, 0.5f, 0.5f, 0, -90},  // reaches 0 exactly: stays
      {Arc180To270Falling, 250, kRate, 250 - kRate, 160 - kRate},
      {RunPlusX, 45, kRate, 45, 7},  // a straight state: not advanced, heading kept
      {RunMinusZ, 123, kRate, 123, 7},
  };
  const TrackSlot piece{0, Curve0To90, Vec3{700, 0, 200}};
  for (const CurveCase& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " angle " + std::to_string(c.angle));
    rec::Reset();
    const int32_t pieceModel = LoadModel(u"model/senro3.mqo");
    rec::models[pieceModel].position = Vec3{1, -2, 3};
    TrackSlot p = piece;
    p.Model = pieceModel;
    TrainCar car;
    car.Model = LoadModel(u"model/ef65.mqo");
    rec::models[car.Model].rotation = Vec3{0.125f, 9, -0.25f};
    car.State = c.state;
    car.CurveAngle = c.angle;
    car.TurnRate = c.rate;
    car.Heading = 7;
    MoveOnCurve(car, p);
    EXPECT_EQ(car.CurveAngle, c.angleAfter);
    EXPECT_FLOAT_EQ(car.Heading, c.headingAfter);
    const Vec3 r = rec::models[car.Model].rotation;
    EXPECT_EQ(r.x, 0.125f);
    EXPECT_EQ(r.y, -car.Heading * 3.1415927f / 180.0f);
    EXPECT_EQ(r.z, -0.25f);
    const double a = car.CurveAngle * 3.1415927f / 180.0f;
    const Vec3 at = rec::models[car.Model].position;
    EXPECT_EQ(at.x, static_cast<float>(700 + 200 * std::cos(a)));
    EXPECT_EQ(at.y, -2.0f) << "the piece model's height";
    EXPECT_EQ(at.z, static_cast<float>(200 + 200 * std::sin(a)));
  }
}

// Entering state 5 sets the angle 0; the same frame's step wraps it to 360, the same point.
TEST_F(TrackFollowingTest, StateFiveWrapsInItsEntryFrame) {
  oracle::Install(layout);
  for (float rate : {kRate, 0.0f}) {
    SCOPED_TRACE(rate);
    TrainCar& car = PlaceCar(0, RunMinusZ, 900, 0, 199);  // on slot 4, coming down -z
    car.TurnRate = rate;
    Advance();
    EXPECT_EQ(car.State, Arc270To360Falling);
    EXPECT_EQ(car.CurveAngle, rate > 0 ? 360.0f : 0.0f);
    EXPECT_EQ(car.Heading, rate > 0 ? 630.0f : 270.0f);
    EXPECT_NEAR(PositionOf(car).x, 900, 1e-3);
    EXPECT_NEAR(PositionOf(car).z, 200, 1e-3);
  }
}

TEST_F(TrackFollowingTest, AStraightStateOnACurveIsPutAtItsStoredAngle) {
  oracle::Install(layout);
  // On slot 4's quarter, travelling -x: neither end of that piece is entered that way.
  TrainCar& car = PlaceCar(0, RunMinusX, 841.42f, 0, 58.58f);
  car.CurveAngle = 300;
  car.Heading = 180;
  for (int frame = 0; frame < 2; ++frame) Advance();
  EXPECT_EQ(car.State, RunMinusX);
  EXPECT_EQ(car.CurveAngle, 300.0f);
  EXPECT_EQ(car.Heading, 180.0f);
  EXPECT_NEAR(PositionOf(car).x, 700 + 200 * std::cos(300 * oracle::kPi / 180), 1e-3);
  EXPECT_NEAR(PositionOf(car).z, 200 + 200 * std::sin(300 * oracle::kPi / 180), 1e-3);
  EXPECT_EQ(rec::models[car.Model].rotation.y, -3.1415927f);
}

TEST_F(TrackFollowingTest, SpeedZeroStandsStillOnACurve) {
  oracle::Install(layout);
  TrainCar& car = PlaceCar(0, Arc0To90Rising, 900, 0, 200);
  car.CurveAngle = 40;  // stands elsewhere on slot 5's circle
  rec::models[car.Model].position = Vec3{700 + 153.2089f, 0, 200 + 128.5575f};
  car.Speed = 0;
  car.TurnRate = 0;
  Advance();
  const Vec3 first = PositionOf(car);
  Advance();
  EXPECT_EQ(car.CurveAngle, 40.0f);
  EXPECT_EQ(car.Heading, 130.0f);
  EXPECT_EQ(PositionOf(car).x, first.x);
  EXPECT_EQ(PositionOf(car).z, first.z);
}

// One car once round the crossing loop on the oracle's pieces: every state change of the loop
// in order, and back where it started after about the loop's length in frames.
TEST_F(TrackFollowingTest, OneCarGoesRoundTheCrossingLoop) {
  oracle::Install(layout);
  TrainCar& car = PlaceCar(0, RunMinusX, 200, 0, 400);
  car.Heading = 180;
  std::vector<int32_t> states = {car.State};
  int frames = 0, bellQuestions = 0;
  bool left = false;
  for (; frames < 5000; ++frames) {
    Advance();
    if (car.State != states.back()) states.push_back(car.State);
    bellQuestions += rec::CountCalls("IsSoundPlaying");
    const Vec3 p = PositionOf(car);
    if (p.x < 150) left = true;
    if (left && std::fabs(p.z - 400) < 1e-3 && p.x >= 200 && p.x < 201) break;
    rec::calls.clear();
  }
  EXPECT_EQ(states, (std::vector<int32_t>{RunMinusX, Arc180To270Falling, Arc0To90Rising,
                                          Arc90To180Rising, RunMinusZ, Arc180To270Rising, RunPlusX,
                                          Arc270To360Rising, Arc0To90Rising, RunMinusX}));
  // 1000 + 600 + 400 straight and 2.5 circles of radius 200 (= 3141.6) make 3885 units.
  EXPECT_NEAR(frames, 3885, 40);
  EXPECT_EQ(bellQuestions, 1) << "the crossing piece, entered once, is the only trigger";
}

}  // namespace
