// Cost of moving the four trains one frame on the real layout (generated track models, real
// collision grids): AdvanceTrain for trains 0 to 3, as the frame loop calls it.
// Counters: ns_per_segment_test and frame_share_percent (of a 16.7 ms frame at 60 Hz).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "cameras.h"
#include "crossing.h"
#include "gamelib.h"
#include "layout.h"
#include "run.h"
#include "track_following.h"
#include "trains.h"

namespace {

struct Scene {
  SoundSet sounds;  // not loaded: the bells then never ring, which costs the same to ask
  TrackModels trackModels{};
  LevelCrossing* crossing = nullptr;
  TrackLayout layout;
  CarModels* carModels = nullptr;
  Train* trains = nullptr;

  Scene() {
    std::filesystem::current_path(RAILWAY_RUN_DIR);
    LoadTrackModels(trackModels);
    crossing = new LevelCrossing;
    BuildTrackLayout(trackModels, layout);
    carModels = LoadCarModels();
    RailCamera camera{};
    camera.Mode = BirdsEye;
    trains = BuildTrains(*carModels, layout.data(), sounds, camera, *crossing);
  }
  ~Scene() {
    delete[] trains;
    delete carModels;
    delete crossing;
    EndLibrary();
  }
  void Frame() {
    for (int32_t t = 0; t < TrainCount; ++t)
      AdvanceTrain(trains[t], layout.data(), sounds, BirdsEye, *crossing);
  }
  // Segment tests the next frame will make: for each car, the filled slots up to its piece.
  int SegmentTestsNextFrame() const {
    int tests = 0;
    for (int32_t t = 0; t < TrainCount; ++t) {
      for (int32_t p = 0; p < CarPlaces; ++p) {
        const int32_t model = trains[t].Cars[p].Model;
        if (model == -1) continue;
        const Vec3 at = GetModelPosition(model);
        for (const TrackSlot& slot : layout) {
          if (slot.Model == -1) continue;
          ++tests;
          if (TestSegment(slot.Model, -1, Vec3{at.x, at.y + 10, at.z}, Vec3{at.x, at.y - 10, at.z})
                  .HitFlag != 0)
            break;
        }
      }
    }
    return tests;
  }
};

void SetCounters(benchmark::State& state, double testsPerFrame) {
  using benchmark::Counter;
  state.counters["segment_tests_per_frame"] = testsPerFrame;
  // Time over (iterations x value): seconds per test, shown here in ns.
  state.counters["ns_per_segment_test"] =
      Counter(testsPerFrame * 1e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
  // Time per frame over 16.7 ms, in percent.
  state.counters["frame_share_percent"] =
      Counter(1.0 / 60.0 / 100.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The trains running: each iteration is the next frame, so the cars go round their loops and
// the measured frames cover every part of the layout.
void BM_AdvanceFourTrains(benchmark::State& state) {
  Scene scene;
  // The average number of segment tests over one lap of the oval, the longer loop.
  long tests = 0;
  constexpr int kSampleFrames = 7300;
  for (int f = 0; f < kSampleFrames; ++f) {
    tests += scene.SegmentTestsNextFrame();
    scene.Frame();
  }
  for (auto _ : state) {
    scene.Frame();
    benchmark::ClobberMemory();
  }
  SetCounters(state, static_cast<double>(tests) / kSampleFrames);
}
BENCHMARK(BM_AdvanceFourTrains)->Unit(benchmark::kMicrosecond);

// The bound: all 26 cars over no piece, so every car tests all 48 pieces and stays put.
void BM_AdvanceFourTrainsEveryPieceTested(benchmark::State& state) {
  Scene scene;
  for (int32_t t = 0; t < TrainCount; ++t)
    for (int32_t p = 0; p < CarPlaces; ++p)
      SetModelPosition(scene.trains[t].Cars[p].Model,
                       Vec3{5000.0f + 10.0f * static_cast<float>(p), 0.0f,
                            5000.0f + 10.0f * static_cast<float>(t)});
  const int tests = scene.SegmentTestsNextFrame();
  if (tests != 26 * 48) state.SkipWithError("expected 26 cars x 48 pieces");
  for (auto _ : state) {
    scene.Frame();
    benchmark::ClobberMemory();
  }
  SetCounters(state, tests);
}
BENCHMARK(BM_AdvanceFourTrainsEveryPieceTested)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
