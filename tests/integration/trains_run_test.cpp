// The trains on the real layout: the generated track models, the real collision code and the
// real sound service (dummy audio driver), no window. Runs the four trains for 20,000 frames and
// checks their road from the outside: loop geometry, lap times, order, spacing and the crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "cameras.h"
#include "crossing.h"
#include "gamelib.h"
#include "internal.h"
#include "layout.h"
#include "run.h"
#include "test_paths.h"
#include "track_following.h"
#include "trains.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The loops' centre lines, in the sense in which the trains go round ---------------------

struct PathPart {
  bool arc;
  double ax, az, bx, bz;       // a line from a to b
  double cx, cz, from, sweep;  // an arc of radius 200 around c, from angle `from` by `sweep`
  double Length() const {
    return arc ? std::fabs(sweep) * kPi / 180 * 200 : std::hypot(bx - ax, bz - az);
  }
};

PathPart Line(double ax, double az, double bx, double bz) {
  return {false, ax, az, bx, bz, 0, 0, 0, 0};
}
PathPart Arc(double cx, double cz, double from, double sweep) {
  return {true, 0, 0, 0, 0, cx, cz, from, sweep};
}

struct Loop {
  std::vector<PathPart> parts;
  double length = 0;
  explicit Loop(std::vector<PathPart> p) : parts(std::move(p)) {
    for (const PathPart& part : parts) length += part.Length();
  }
  // Distance from the centre line and the distance along the loop of the nearest point.
  void Locate(double x, double z, double& off, double& along) const {
    off = 1e9;
    double start = 0;
    for (const PathPart& part : parts) {
      double d, s;
      if (!part.arc) {
        const double lx = part.bx - part.ax, lz = part.bz - part.az, len = part.Length();
        double t = ((x - part.ax) * lx + (z - part.az) * lz) / (len * len);
        t = std::fmin(1, std::fmax(0, t));
        d = std::hypot(x - (part.ax + t * lx), z - (part.az + t * lz));
        s = t * len;
      } else {
        double a = std::atan2(z - part.cz, x - part.cx) * 180 / kPi;
        double past = (a - part.from) * (part.sweep > 0 ? 1 : -1);  // degrees along the arc
        past = std::fmod(std::fmod(past, 360) + 360, 360);
        if (past > std::fabs(part.sweep)) {
          // Beyond either end: measure to the nearer end point.
          const double toEnd = past - std::fabs(part.sweep), toStart = 360 - past;
          past = toEnd < toStart ? std::fabs(part.sweep) : 0;
        }
        const double at = (part.from + past * (part.sweep > 0 ? 1 : -1)) * kPi / 180;
        d = std::hypot(x - (part.cx + 200 * std::cos(at)), z - (part.cz + 200 * std::sin(at)));
        s = past * kPi / 180 * 200;
      }
      if (d < off) {
        off = d;
        along = start + s;
      }
      start += part.Length();
    }
  }
};

// +x along z = 0, the U-turn at +x, -x over the crossing, the S-bend and U-turn at -x, down z.
const Loop kCrossingLoop({Line(-300, 0, 700, 0), Arc(700, 200, 270, 180), Line(700, 400, 100, 400),
                          Arc(100, 600, 270, -90), Arc(-300, 600, 0, 180),
                          Line(-500, 600, -500, 200), Arc(-300, 200, 180, 90)});
// +x along z = -445, the U-turn at +x, -x along z = -45, the U-turn at -x.
const Loop kOvalLoop({Line(-1300, -445, 1700, -445), Arc(1700, -245, 270, 180),
                      Line(1700, -45, -1300, -45), Arc(-1300, -245, 90, 180)});

double Ahead(double from, double to, double length) {  // how far `to` lies ahead of `from`
  return std::fmod(std::fmod(to - from, length) + length, length);
}

// ---- The scene, built as start-up builds it -------------------------------------------------

class TrainsRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::current_path(testpaths::RunDir());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gamelib::AudioStart();
  }
  static void TearDownTestSuite() {
    gamelib::AudioStop();
    EndLibrary();
  }
  void SetUp() override {
    sounds.TrainSound = LoadSound(u"sound/train.mp3", 3, -1);
    sounds.BellNearSound = LoadSound(u"sound/fumikiri_t.mp3", 3, -1);
    sounds.BellFarSound = LoadSound(u"sound/fumikiri.mp3", 3, -1);
    LoadTrackModels(trackModels);
    crossing = new LevelCrossing;
    LoadGround(ground);
    BuildTrackLayout(trackModels, layout);
    LoadTunnels(tunnels);
    carModels = LoadCarModels();
    camera.Mode = BirdsEye;
    trains = BuildTrains(*carModels, layout.data(), sounds, camera, *crossing);
  }
  void TearDown() override {
    delete[] trains;
    delete carModels;
    delete crossing;
  }

  // The first filled slot whose piece is under (x, z), by the same test the cars use.
  int32_t PieceUnder(Vec3 p) const {
    for (int32_t s = 0; s < TrackSlotCount; ++s) {
      if (layout[s].Model == -1) continue;
      if (TestSegment(layout[s].Model, -1, Vec3{p.x, p.y + 10, p.z}, Vec3{p.x, p.y - 10, p.z})
              .HitFlag != 0)
        return s;
    }
    return -1;
  }

  SoundSet sounds;
  TrackModels trackModels{};
  LevelCrossing* crossing = nullptr;
  int32_t ground = -1;
  TrackLayout layout;
  TunnelModels tunnels{};
  CarModels* carModels = nullptr;
  RailCamera camera{};
  Train* trains = nullptr;
};

TEST_F(TrainsRun, SceneIsBuiltFromTheRealFiles) {
  for (int32_t m : trackModels) EXPECT_NE(m, -1);
  for (int32_t m : *carModels) EXPECT_NE(m, -1);
  EXPECT_NE(sounds.BellNearSound, -1);
  EXPECT_NE(sounds.BellFarSound, -1);
  int filled = 0;
  for (const TrackSlot& s : layout) filled += s.Model != -1;
  EXPECT_EQ(filled, 48);
}

// The slot table's joints with the real models: both pieces are under the point, and the search
// takes the lower-numbered slot.
TEST_F(TrainsRun, JointsResolveToTheLowerNumberedSlot) {
  struct Joint {
    float x, z;
    int32_t slot, other;
  };
  for (const Joint& j :
       {Joint{900, 200, 4, 5}, Joint{700, 0, 4, 13}, Joint{100, 0, 0, 1}, Joint{700, 400, 5, 12},
        Joint{100, 400, 11, 12}, Joint{1700, -45, 28, 51}, Joint{-1300, -45, 14, 52}}) {
    SCOPED_TRACE(std::to_string(j.x) + ", " + std::to_string(j.z));
    const Vec3 p{j.x, 0, j.z};
    const Vec3 up{p.x, 10, p.z}, down{p.x, -10, p.z};
    EXPECT_NE(TestSegment(layout[j.other].Model, -1, up, down).HitFlag, 0);
    EXPECT_EQ(PieceUnder(p), j.slot);
  }
}

TEST_F(TrainsRun, TwentyThousandFrames) {
  constexpr int kFrames = 20000;
  const Loop* loopOf[TrainCount] = {&kCrossingLoop, &kCrossingLoop, &kOvalLoop, &kOvalLoop};

  struct CarTrack {
    double along = 0, travelled = 0, startGap = 0;
    Vec3 history[8];
    int32_t piece = -1;
  };
  CarTrack track[TrainCount][CarPlaces];
  double worstOff = 0;
  for (int t = 0; t < TrainCount; ++t) {
    for (int p = 0; p < CarPlaces; ++p) {
      if (trains[t].Cars[p].Model == -1) continue;
      const Vec3 at = GetModelPosition(trains[t].Cars[p].Model);
      double off;
      loopOf[t]->Locate(at.x, at.z, off, track[t][p].along);
      ASSERT_LT(off, 1e-3) << "train " << t << " place " << p << " starts on its loop";
      for (Vec3& h : track[t][p].history) h = at;
      if (p > 0)
        track[t][p].startGap = Ahead(track[t][p].along, track[t][p - 1].along, loopOf[t]->length);
    }
  }

  std::vector<int> lapFrames[TrainCount];  // frames at which each locomotive completed a lap
  int expectedStarts = 0, starts = 0, arrivalsWhileRinging = 0;
  int switchesTo2 = 0, switchesTo0 = 0;
  long framesWithAllocation = 0, allocationsInStartFrames = 0;
  int stepsSinceStart = -1;  // -1: no start yet
  double worstGapChange = 0, closestTrains = 1e9;

  for (int frame = 0; frame < kFrames; ++frame) {
    // Three stretches: the far bell silent at every frame's start; then the view beside the
    // crossing with the far bell ringing (the near bell decides); then the far bell ringing in
    // the bird's-eye view, when no arrival may start the crossing.
    const int phase = frame < 10000 ? 0 : frame < 15000 ? 1 : 2;
    const int32_t mode = phase == 1 ? CrossingView : BirdsEye;
    HaltSound(sounds.BellNearSound);
    HaltSound(sounds.BellFarSound);
    if (phase > 0) StartSound(sounds.BellFarSound, 1, 1);

    // Which car comes off the slot-5 curve onto the crossing piece in this frame.
    bool arrival = false;
    for (int t = 0; t < 2; ++t) {
      for (int p = 0; p < CarPlaces; ++p) {
        if (trains[t].Cars[p].Model == -1) continue;
        const int32_t piece = PieceUnder(GetModelPosition(trains[t].Cars[p].Model));
        if (track[t][p].piece == 5 && piece == 12) arrival = true;
        track[t][p].piece = piece;
      }
    }
    if (arrival && phase < 2) ++expectedStarts;
    if (arrival && phase == 2) ++arrivalsWhileRinging;

    // The program thread's allocations only: the audio thread is not ours to count.
    const long allocationsBefore = testalloc::Allocations();
    testalloc::Count(true);
    for (int t = 0; t < TrainCount; ++t)
      AdvanceTrain(trains[t], layout.data(), sounds, mode, *crossing);
    const bool started = crossing->Active && crossing->StepCount == 0 && frame > 0;
    StepAndDrawCrossing(*crossing);
    testalloc::Count(false);
    const long allocations = testalloc::Allocations() - allocationsBefore;
    if (allocations != 0 && !started) ++framesWithAllocation;
    if (started) allocationsInStartFrames += allocations;

    ASSERT_EQ(started, arrival && phase < 2) << "frame " << frame;
    if (started) {
      ++starts;
      stepsSinceStart = 0;
      const int32_t bell = mode == CrossingView ? sounds.BellNearSound : sounds.BellFarSound;
      EXPECT_EQ(IsSoundPlaying(bell), 1) << "the bell of the view rings, frame " << frame;
    }
    if (stepsSinceStart >= 0) {
      ++stepsSinceStart;
      const int32_t anim = stepsSinceStart < 700 ? 1 : stepsSinceStart < 1000 ? 2 : 0;
      ASSERT_EQ(crossing->CurAnim, anim) << "frame " << frame << ", step " << stepsSinceStart;
      ASSERT_EQ(crossing->Active, anim != 0);
      switchesTo2 += stepsSinceStart == 700;
      switchesTo0 += stepsSinceStart == 1000;
    } else {
      ASSERT_EQ(crossing->CurAnim, 0);
    }

    // Every car on its own loop, moving, in its train's order.
    for (int t = 0; t < TrainCount; ++t) {
      const Loop& loop = *loopOf[t];
      for (int p = 0; p < CarPlaces; ++p) {
        if (trains[t].Cars[p].Model == -1) continue;
        CarTrack& c = track[t][p];
        const Vec3 at = GetModelPosition(trains[t].Cars[p].Model);
        double off, along;
        loop.Locate(at.x, at.z, off, along);
        worstOff = std::fmax(worstOff, off);
        ASSERT_LT(off, 1.0) << "train " << t << " place " << p << " frame " << frame;
        double step = Ahead(c.along, along, loop.length);
        if (step > loop.length / 2) step -= loop.length;
        c.travelled += step;
        c.along = along;
        // A car over no piece never moves again: over eight frames every car gets on.
        const Vec3 old = c.history[frame % 8];
        if (frame >= 8) {
          ASSERT_GT(std::hypot(at.x - old.x, at.z - old.z), 4.0)
              << "train " << t << " place " << p << " stopped at frame " << frame;
        }
        c.history[frame % 8] = at;
        if (p == 0 && c.travelled >= loop.length * double(lapFrames[t].size() + 1))
          lapFrames[t].push_back(frame + 1);
        if (p > 0) {
          const double gap = Ahead(along, track[t][p - 1].along, loop.length);
          worstGapChange = std::fmax(worstGapChange, std::fabs(gap - c.startGap));
          ASSERT_LT(std::fabs(gap - c.startGap), 10.0)
              << "train " << t << " place " << p << " frame " << frame;
        }
      }
    }
    // The two trains of a loop keep apart: no car of one comes near any car of the other.
    for (int t = 0; t < TrainCount; t += 2) {
      for (int p = 0; p < CarPlaces; ++p) {
        if (trains[t].Cars[p].Model == -1) continue;
        for (int q = 0; q < CarPlaces; ++q) {
          if (trains[t + 1].Cars[q].Model == -1) continue;
          const double a = track[t][p].along, b = track[t + 1][q].along, len = loopOf[t]->length;
          closestTrains = std::fmin(closestTrains, std::fmin(Ahead(a, b, len), Ahead(b, a, len)));
        }
      }
    }
  }

  // Round in about the loop's length at one unit a frame.
  for (int t = 0; t < TrainCount; ++t) {
    SCOPED_TRACE("train " + std::to_string(t));
    ASSERT_GE(lapFrames[t].size(), 2u);
    for (size_t lap = 1; lap < lapFrames[t].size(); ++lap) {
      const int frames = lapFrames[t][lap] - lapFrames[t][lap - 1];
      EXPECT_NEAR(frames, loopOf[t]->length, loopOf[t]->length * 0.01) << "lap " << lap;
    }
  }
  EXPECT_GT(closestTrains, 500.0);
  EXPECT_GT(expectedStarts, 10);
  EXPECT_EQ(starts, expectedStarts);
  EXPECT_GT(arrivalsWhileRinging, 0);
  EXPECT_GT(switchesTo2, 0);
  EXPECT_GT(switchesTo0, 0);
  EXPECT_EQ(framesWithAllocation, 0) << "frames that allocated without a crossing start";
  RecordProperty("worst_off_line", std::to_string(worstOff));
  RecordProperty("worst_gap_change", std::to_string(worstGapChange));
  std::printf(
      "crossing loop lap %d frames, oval lap %d frames (loop lengths %.1f, %.1f); "
      "worst distance off the line %.3f, worst change of a gap %.3f, closest trains "
      "%.1f, crossing starts %d (allocations in their frames: %ld)\n",
      lapFrames[0].size() > 1 ? lapFrames[0][1] - lapFrames[0][0] : -1,
      lapFrames[2].size() > 1 ? lapFrames[2][1] - lapFrames[2][0] : -1, kCrossingLoop.length,
      kOvalLoop.length, worstOff, worstGapChange, closestTrains, starts, allocationsInStartFrames);
}

}  // namespace
