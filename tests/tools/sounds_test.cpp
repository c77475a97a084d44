// The generated sounds, decoded as the library decodes them (its MP3 check, then the mixer at
// the rate and format it opens): each decodes to exactly the length generated, the train's
// loop has no click where it wraps, and the far bell is quieter and duller than the near one.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../tools/datagen/sound_plan.h"
#include "audio_decode.h"
#include "data_fixture.h"
#include "internal.h"

namespace {

const ::testing::Environment* const kRunDir =
    ::testing::AddGlobalTestEnvironment(new datatest::InRunDir);

class Sounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gamelib::AudioStart();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ready_ = Mix_QuerySpec(&rate, &format, &channels) != 0 && rate == datagen::kSampleRate &&
             format == AUDIO_S16SYS;
    channels_ = channels;
  }
  static void TearDownTestSuite() {
    gamelib::AudioStop();
    SDL_Quit();
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "no mixer at 44100 Hz, 16 bits"; }

  // The file's samples (the first channel of the mixer's format); empty when it does not
  // decode.
  static std::vector<int16_t> Decode(const std::string& name) {
    std::ifstream in("sound/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    size_t begin = 0, end = 0;
    if (!gamelib::FindMp3Stream(bytes.data(), bytes.size(), begin, end)) return {};
    Mix_Chunk* chunk = gamelib::DecodeSound(bytes);
    if (chunk == nullptr) return {};
    const int16_t* s = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<int16_t> out(chunk->alen / 2 / channels_);
    for (size_t i = 0; i < out.size(); ++i) out[i] = s[i * channels_];
    Mix_FreeChunk(chunk);
    return out;
  }
  static inline bool ready_ = false;
  static inline int channels_ = 1;
};

double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, s.size())));
}

// RMS of the second difference relative to the signal's: it weighs each frequency by its
// square, so it is higher the more of a sound lies in its upper partials.
double Brightness(const std::vector<int16_t>& s) {
  double sum = 0;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    double d = static_cast<double>(s[i + 1]) - 2.0 * s[i] + s[i - 1];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(s.size())) / Rms(s);
}

TEST_F(Sounds, EachDecodesToExactlyTheLengthGenerated) {
  struct Expect {
    std::string name;
    int64_t samples;
  };
  std::vector<Expect> expects = {{"train.mp3", datagen::kTrainLoopSamples},
                                 {"fumikiri_t.mp3", datagen::kBellSamples},
                                 {"fumikiri.mp3", datagen::kBellSamples}};
  for (const datagen::PiecePlan& p : datagen::kPieces)
    expects.push_back({p.file, datagen::PieceSamples(p)});
  for (const Expect& e : expects) {
    std::vector<int16_t> s = Decode(e.name);
    EXPECT_EQ(static_cast<int64_t>(s.size()), e.samples) << e.name;
    EXPECT_GT(Rms(s), 300.0) << e.name << " is (nearly) silent";
  }
}

TEST_F(Sounds, MusicPiecesLastHalfAMinuteToAMinuteAndBellsTheLoweredPhase) {
  for (const datagen::PiecePlan& p : datagen::kPieces) {
    double seconds = static_cast<double>(Decode(p.file).size()) / datagen::kSampleRate;
    EXPECT_GE(seconds, 30.0) << p.file;
    EXPECT_LE(seconds, 60.0) << p.file;
  }
  // 700 steps at 60 a second.
  double bell = static_cast<double>(Decode("fumikiri_t.mp3").size()) / datagen::kSampleRate;
  EXPECT_NEAR(bell, 700.0 / 60.0, 0.01);
}

TEST_F(Sounds, TheTrainLoopWrapsWithoutAClick) {
  std::vector<int16_t> s = Decode("train.mp3");
  ASSERT_FALSE(s.empty());
  const size_t n = s.size();
  // Second differences show a click as a spike. Compare the largest one in a window around
  // the wrap with the largest anywhere inside the loop, away from the wrap.
  auto second = [&](size_t i) {
    return std::fabs(static_cast<double>(s[(i + 1) % n]) - 2.0 * s[i % n] + s[(i + n - 1) % n]);
  };
  double atWrap = 0, inside = 0;
  for (size_t i = n - 32; i < n + 32; ++i) atWrap = std::max(atWrap, second(i));
  for (size_t i = 1000; i + 1000 < n; ++i) inside = std::max(inside, second(i));
  std::printf("train loop: largest second difference at the wrap %.0f, inside %.0f\n", atWrap,
              inside);
  EXPECT_LT(atWrap, 0.5 * inside) << "second difference at the wrap " << atWrap
                                  << ", largest inside " << inside;
  // And the level does not dip there: the encoder's delay and padding are gone.
  std::vector<int16_t> head(s.begin(), s.begin() + 2048), tail(s.end() - 2048, s.end());
  EXPECT_GT(Rms(head), 0.5 * Rms(s));
  EXPECT_GT(Rms(tail), 0.5 * Rms(s));
}

TEST_F(Sounds, TheFarBellIsQuieterAndDullerThanTheNearOne) {
  std::vector<int16_t> near = Decode("fumikiri_t.mp3"), far = Decode("fumikiri.mp3");
  ASSERT_FALSE(near.empty());
  ASSERT_FALSE(far.empty());
  EXPECT_LT(Rms(far), 0.6 * Rms(near));
  EXPECT_LT(Brightness(far), 0.5 * Brightness(near))
      << "far " << Brightness(far) << ", near " << Brightness(near);
  // Both fade to silence at the end, so a bell never stops on a cut.
  std::vector<int16_t> end(near.end() - 64, near.end());
  EXPECT_LT(Rms(end), 200.0);
}

}  // namespace
