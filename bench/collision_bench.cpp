// Collision and model start-up costs: one vertical TestSegment against a track-like piece with
// its grid and by brute force, and parsing + 48 grids as the scene's start-up does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "model_fixtures.h"

namespace {

enum class Mode { Grid, Snapshot, Direct };

int32_t Piece(Mode mode) {
  static const std::string text = fixtures::MqoOfQuads(fixtures::TrackPiece());
  const int32_t m = fixtures::ModelFromMqo(text);
  SetModelPosition(m, {200, 0, -400});
  // Snapshot: one cell holding every world-space triangle, i.e. brute force without the
  // per-test transform; Direct: no grid, the model's triangles placed on every test.
  if (mode == Mode::Grid) BuildCollisionGrid(m, -1, 64, 4, 64);
  if (mode == Mode::Snapshot) BuildCollisionGrid(m, -1, 1, 1, 1);
  return m;
}

// The hot path: a car's vertical 20-unit segment, over the piece (hit) or beside it (miss).
void SegmentBench(benchmark::State& state, Mode mode, bool over) {
  const int32_t m = Piece(mode);
  const float x = over ? 230.3f : 330.3f;
  int hits = 0;
  for (auto _ : state) {
    const SegmentHit hit = TestSegment(m, -1, {x, 10, -398.7f}, {x, -10, -398.7f});
    hits += hit.HitFlag;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit"] = over ? 1 : 0;
  state.counters["triangles"] =
      static_cast<double>(gamelib::FindModel(m)->data->meshes[0].indices.size() / 3);
  benchmark::DoNotOptimize(hits);
  gamelib::ModelsReset();
}
BENCHMARK_CAPTURE(SegmentBench, grid_hit, Mode::Grid, true);
BENCHMARK_CAPTURE(SegmentBench, grid_miss_beside, Mode::Grid, false);
BENCHMARK_CAPTURE(SegmentBench, brute_force_world_triangles_hit, Mode::Snapshot, true);
BENCHMARK_CAPTURE(SegmentBench, brute_force_world_triangles_miss, Mode::Snapshot, false);
BENCHMARK_CAPTURE(SegmentBench, no_grid_placed_per_test_hit, Mode::Direct, true);

// The scene's own pieces (run from the program's folder): a straight and a curve, grid and
// brute force, with the segment over the rails.
void RealPieceBench(benchmark::State& state, const char16_t* file, Vec3 at, bool grid) {
  const int32_t m = LoadModel(file);
  if (m < 0) {
    state.SkipWithError("scene model not found: run from the program's folder");
    return;
  }
  BuildCollisionGrid(m, -1, grid ? 64 : 1, grid ? 4 : 1, grid ? 64 : 1);
  int hits = 0;
  for (auto _ : state) {
    hits += TestSegment(m, -1, {at.x, at.y + 10, at.z}, {at.x, at.y - 10, at.z}).HitFlag;
  }
  std::size_t triangles = 0;
  for (const auto& mesh : gamelib::FindModel(m)->data->meshes) triangles += mesh.indices.size() / 3;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["hit"] = hits > 0 ? 1 : 0;
  gamelib::ModelsReset();
}
BENCHMARK_CAPTURE(RealPieceBench, straight_grid, u"model/senro0.mqo", Vec3{31.7f, 0, 0}, true);
BENCHMARK_CAPTURE(RealPieceBench, straight_brute_force, u"model/senro0.mqo", Vec3{31.7f, 0, 0},
                  false);
BENCHMARK_CAPTURE(RealPieceBench, curve_grid, u"model/senro3.mqo", Vec3{141.4f, 0, 141.4f}, true);
BENCHMARK_CAPTURE(RealPieceBench, curve_brute_force, u"model/senro3.mqo", Vec3{141.4f, 0, 141.4f},
                  false);

// One frame's search of the scene: 26 cars x 48 pieces, each car on some piece.
void FrameOfSearches(benchmark::State& state) {
  std::vector<int32_t> pieces;
  const int32_t first = Piece(Mode::Direct);
  for (int i = 0; i < 48; ++i) {
    const int32_t p = i == 0 ? first : DuplicateModel(first);
    SetModelPosition(p, {static_cast<float>(i % 8) * 200, 0, static_cast<float>(i / 8) * 200});
    BuildCollisionGrid(p, -1, 64, 4, 64);
    pieces.push_back(p);
  }
  for (auto _ : state) {
    int hits = 0;
    for (int car = 0; car < 26; ++car) {
      const float x = static_cast<float>(car % 8) * 200 + 37.0f,
                  z = static_cast<float>(car / 8) * 200;
      for (int32_t p : pieces) hits += TestSegment(p, -1, {x, 10, z}, {x, -10, z}).HitFlag;
    }
    benchmark::DoNotOptimize(hits);
  }
  gamelib::ModelsReset();
}
BENCHMARK(FrameOfSearches)->Unit(benchmark::kMicrosecond);

void ParseTrackModel(benchmark::State& state) {
  const std::string text = fixtures::MqoOfQuads(fixtures::TrackPiece());
  for (auto _ : state) {
    gamelib::ModelData data;
    std::string error;
    benchmark::DoNotOptimize(gamelib::ParseMqo(text, "model/senro0.mqo", data, error));
  }
}
BENCHMARK(ParseTrackModel)->Unit(benchmark::kMicrosecond);

void BuildOneGrid(benchmark::State& state) {
  const int32_t m = Piece(Mode::Direct);
  for (auto _ : state) benchmark::DoNotOptimize(BuildCollisionGrid(m, -1, 64, 4, 64));
  gamelib::ModelsReset();
}
BENCHMARK(BuildOneGrid)->Unit(benchmark::kMicrosecond);

// Start-up: parse eight track models and give 48 pieces their grids.
void StartUpTrackModels(benchmark::State& state) {
  const std::string text = fixtures::MqoOfQuads(fixtures::TrackPiece());
  for (auto _ : state) {
    std::vector<int32_t> kinds;
    for (int k = 0; k < 8; ++k) kinds.push_back(fixtures::ModelFromMqo(text));
    for (int i = 0; i < 48; ++i) {
      const int32_t p = DuplicateModel(kinds[static_cast<std::size_t>(i % 8)]);
      SetModelPosition(p, {static_cast<float>(i) * 200, 0, 0});
      BuildCollisionGrid(p, -1, 64, 4, 64);
    }
    gamelib::ModelsReset();
  }
  state.counters["bytes_per_model"] = static_cast<double>(text.size());
}
BENCHMARK(StartUpTrackModels)->Unit(benchmark::kMillisecond);

// The same with the scene's own files through LoadModel, when the data folder has been made
// (run from build/run).
void StartUpSceneFiles(benchmark::State& state) {
  if (LoadModel(u"model/senro0.mqo") < 0) {
    state.SkipWithError("model/senro0.mqo not found: run from the program's folder");
    return;
  }
  gamelib::ModelsReset();
  for (auto _ : state) {
    std::vector<int32_t> kinds;
    for (int k = 0; k < 8; ++k) {
      std::u16string name =
          u"model/senro" + std::u16string(1, static_cast<char16_t>(u'0' + k)) + u".mqo";
      kinds.push_back(LoadModel(name.c_str()));
    }
    for (const char16_t* name :
         {u"model/ground.mqo", u"model/tunnel.mqo", u"model/tunnel.mqo", u"model/ef65.mqo",
          u"model/kasha1.mqo", u"model/kasha2.mqo", u"model/kasha3.mqo", u"model/ed75.mqo",
          u"model/kasha4.mqo", u"model/kasha5.mqo", u"model/dd51.mqo", u"model/humikiri.x"}) {
      benchmark::DoNotOptimize(LoadModel(name));
    }
    for (int i = 0; i < 48; ++i) {
      const int32_t p = DuplicateModel(kinds[static_cast<std::size_t>(i % 8)]);
      SetModelPosition(p, {static_cast<float>(i) * 200, 0, 0});
      BuildCollisionGrid(p, -1, 64, 4, 64);
    }
    gamelib::ModelsReset();
  }
}
BENCHMARK(StartUpSceneFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
