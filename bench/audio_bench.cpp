// Sound costs the frame loop pays: the per-frame queries (IsSoundPlaying, IsMusicPlaying,
// HaltMusic while the music is off), and the delay from StartSound to the first mixed period
// that carries the sound, i.e. when it is handed to the audio device.
// Runs on SDL's dummy driver unless SDL_AUDIODRIVER says otherwise (both mix in real time).
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio_decode.h"
#include "gamelib.h"
#include "internal.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Fixture(const char* name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data" / name;
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t Tone() {
  static const int32_t tone = gamelib::LoadSoundFromMemory(Fixture("audio_tone.mp3"), 3);
  return tone;
}

void IsSoundPlayingBench(benchmark::State& state, bool playing) {
  const int32_t tone = Tone();
  if (tone < 0) state.SkipWithError("no sound");
  HaltSound(tone);
  if (playing) StartSound(tone, 3, 1);  // looped: it plays throughout
  int32_t sum = 0;
  for (auto _ : state) sum += IsSoundPlaying(tone);
  benchmark::DoNotOptimize(sum);
  HaltSound(tone);
}
BENCHMARK_CAPTURE(IsSoundPlayingBench, silent_three_buffers, false);
BENCHMARK_CAPTURE(IsSoundPlayingBench, looped_playing, true);

void IsMusicPlayingBench(benchmark::State& state, bool started) {
  HaltMusic();
  if (started && gamelib::StartMusicFromMemory(Fixture("audio_music.mp3"), 1) != 0) {
    state.SkipWithError("no music");
  }
  int32_t sum = 0;
  for (auto _ : state) sum += IsMusicPlaying();
  benchmark::DoNotOptimize(sum);
  HaltMusic();
}
BENCHMARK_CAPTURE(IsMusicPlayingBench, none, false);
BENCHMARK_CAPTURE(IsMusicPlayingBench, started, true);

void HaltMusicWhileOffBench(benchmark::State& state) {
  HaltMusic();
  int32_t sum = 0;
  for (auto _ : state) sum += HaltMusic();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(HaltMusicWhileOffBench);

// The moment the mixer first mixes a period with sound in it, set on the audio thread.
std::atomic<int64_t> gHeardAt{0};
std::atomic<int> gPeriodFrames{0};
void NoteSound(void*, Uint8* stream, int len) {
  gPeriodFrames = len / 4;
  if (gHeardAt.load() != 0) return;
  const auto* s = reinterpret_cast<const int16_t*>(stream);
  for (int i = 0; i < len / 2; ++i) {
    if (s[i] > 300 || s[i] < -300) {
      gHeardAt = Clock::now().time_since_epoch().count();
      return;
    }
  }
}

// Start at a random point of the mixing period (after a short random wait); the time is from
// StartSound's call to the end of the mixer's pass over the period that carries the sound.
void StartToMixedBench(benchmark::State& state) {
  const int32_t tone = Tone();
  if (tone < 0) state.SkipWithError("no sound");
  SetSoundVolume(255, tone);
  Mix_SetPostMix(NoteSound, nullptr);
  double worst = 0, total = 0;
  int64_t n = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    HaltSound(tone);
    SDL_Delay(30 + (seed = seed * 1664525u + 1013904223u) % 23);  // past one whole period
    gHeardAt = 0;
    const auto t0 = Clock::now();
    StartSound(tone, 1, 1);
    while (gHeardAt.load() == 0 && Clock::now() - t0 < std::chrono::seconds(1)) {
    }
    if (gHeardAt.load() == 0) {
      state.SkipWithError("the started sound was never mixed");
      break;
    }
    const double seconds =
        std::chrono::duration<double>(Clock::duration(gHeardAt.load()) - t0.time_since_epoch())
            .count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    total += seconds;
    ++n;
  }
  Mix_SetPostMix(nullptr, nullptr);
  HaltSound(tone);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  state.counters["mean_ms"] = n ? 1000.0 * total / double(n) : 0.0;
  state.counters["worst_ms"] = 1000.0 * worst;
  state.counters["period_ms"] = rate ? 1000.0 * gPeriodFrames.load() / rate : 0.0;
  state.counters["goal_ms"] = 1000.0 / 60.0 + (rate ? 1000.0 * gPeriodFrames.load() / rate : 0.0);
}
BENCHMARK(StartToMixedBench)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  gamelib::AudioStart();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gamelib::AudioStop();
  return 0;
}
