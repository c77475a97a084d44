// Drawing cost on the machine at hand (Mesa's llvmpipe under a private Xvfb): an empty
// 1024x768 frame, the full scene of 78 models from the bird's-eye camera, a fixed view and the
// split view's two halves, each as a whole frame from ClearFrame to PresentFrame.
// Counters per frame: models drawn and culled, draw calls, and the samples per pixel used.
// Uses the generated models in build/run/model (built with the program's data).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cameras.h"
#include "crossing.h"
#include "gamelib.h"
#include "layout.h"
#include "model_data.h"
#include "render_camera.h"
#include "run.h"
#include "trains.h"
#include "xvfb.h"

namespace {

struct Scene {
  SoundSet sounds;
  TrackModels trackModels{};
  LevelCrossing* crossing = nullptr;
  int32_t ground = -1;
  TrackLayout layout;
  TunnelModels tunnels{-1, -1};
  CarModels* carModels = nullptr;
  Train* trains = nullptr;
  int64_t triangles = 0;
  int32_t models = 0;

  void Build() {
    LoadTrackModels(trackModels);
    crossing = new LevelCrossing;
    LoadGround(ground);
    BuildTrackLayout(trackModels, layout);
    LoadTunnels(tunnels);
    carModels = LoadCarModels();
    RailCamera camera{};
    camera.Mode = BirdsEye;
    trains = BuildTrains(*carModels, layout.data(), sounds, camera, *crossing);
    auto count = [&](int32_t handle) {
      const gamelib::ModelInstance* m = gamelib::FindModel(handle);
      if (!m || !m->data) return;
      ++models;
      for (const gamelib::Mesh& mesh : m->data->meshes) triangles += mesh.indices.size() / 3;
    };
    count(ground);
    for (const TrackSlot& s : layout) count(s.Model);
    for (int32_t t = 0; t < TrainCount; ++t) {
      for (int32_t p = 0; p < CarPlaces; ++p) count(trains[t].Cars[p].Model);
    }
    count(crossing->Model);
    count(tunnels[0]);
    count(tunnels[1]);
  }
  void Draw() { DrawScene(ground, layout.data(), trains, *crossing, tunnels.data()); }
  void Free() {
    delete[] trains;
    delete carModels;
    delete crossing;
  }
};

Scene g_scene;

void Report(benchmark::State& state, const gamelib::DrawCounts& before) {
  const gamelib::DrawCounts after = gamelib::ReadDrawCounts();
  const double frames = static_cast<double>(state.iterations());
  state.counters["drawn"] = static_cast<double>(after.drawn - before.drawn) / frames;
  state.counters["culled"] = static_cast<double>(after.culled - before.culled) / frames;
  state.counters["calls"] = static_cast<double>(after.drawCalls - before.drawCalls) / frames;
  state.counters["samples"] = gamelib::FrameSamples();
  state.counters["models"] = g_scene.models;
  state.counters["triangles"] = static_cast<double>(g_scene.triangles);
}

void BirdsEyeCamera() {
  SetDrawTarget(-2);
  SetClipDistances(0.1f, 3000.0f);
  SetPerspectiveView(1.5707964f);
  AimCamera({0, 1000, 50}, {0, 0, 100});
}

void BM_EmptyFrame(benchmark::State& state) {
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  for (auto _ : state) {
    ClearFrame();
    PresentFrame();
  }
  Report(state, before);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FullSceneBirdsEye(benchmark::State& state) {
  BirdsEyeCamera();
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  for (auto _ : state) {
    ClearFrame();
    g_scene.Draw();
    DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰");
    PresentFrame();
  }
  Report(state, before);
}
BENCHMARK(BM_FullSceneBirdsEye)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The fixed view beside the first loop sees part of the layout: culling pays here.
void BM_FullSceneFixedView(benchmark::State& state) {
  BirdsEyeCamera();
  PoseCamera({0, 17, -15}, 0, 0, 0);
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  for (auto _ : state) {
    ClearFrame();
    g_scene.Draw();
    DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"注視");
    PresentFrame();
  }
  Report(state, before);
}
BENCHMARK(BM_FullSceneFixedView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SplitViewTwoHalves(benchmark::State& state) {
  BirdsEyeCamera();
  const gamelib::DrawCounts before = gamelib::ReadDrawCounts();
  for (auto _ : state) {
    ClearFrame();
    RestrictDrawing(0, 0, 1024, 384);
    SetProjectionCentre(512, 192);
    AimOnBoardCamera(g_scene.trains[0].Cars[0].Model, g_scene.trains[0].Cars[0].Heading);
    g_scene.Draw();
    RestrictDrawing(0, 384, 1024, 768);
    SetProjectionCentre(512, 576);
    AimOnBoardCamera(g_scene.trains[1].Cars[0].Model, g_scene.trains[1].Cars[0].Heading);
    g_scene.Draw();
    LiftDrawRestriction();
    SetProjectionCentre(512, 384);
    DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"車載");
    PresentFrame();
  }
  Report(state, before);
}
BENCHMARK(BM_SplitViewTwoHalves)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testxvfb::Xvfb server;
  if (!server.Running()) {
    std::fprintf(stderr, "render_bench: %s\n", server.Error().c_str());
    return 1;
  }
  std::filesystem::current_path(RAILWAY_RUN_DIR);
  SetWindowCaption(u"ソラヴェル");
  // The program asks for 8, lowered to what the driver offers (none on a CPU rasteriser);
  // RENDER_BENCH_SAMPLES=4 measures the same frames multisampled, even on a CPU rasteriser.
  const char* samples = std::getenv("RENDER_BENCH_SAMPLES");
  SetMultiSampling(samples ? std::atoi(samples) : 8, 16);
  if (samples) gamelib::AllowSamplesInSoftware(true);
  ChooseScreenMode(1024, 768, 32, 60);
  if (StartLibrary() != 0) {
    std::fprintf(stderr, "render_bench: the library did not start\n");
    return 1;
  }
  SetClearColour(0, 0, 130);
  SetDrawTarget(-2);
  SetTextSize(13);
  g_scene.Build();
  if (g_scene.models == 0) {
    std::fprintf(stderr, "render_bench: no models in %s/model (build the data first)\n",
                 RAILWAY_RUN_DIR);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.Free();
  EndLibrary();
  return 0;
}
