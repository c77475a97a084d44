// Sound and music, checked on what the mixer actually produces: SDL's disk driver writes every
// mixed period to a file, and a post-mix hook counts mixed frames so a start can be placed on
// that file's timeline. Fixtures: tests/data/audio_*.mp3 (see make_audio_fixtures.sh).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "audio_decode.h"
#include "gamelib.h"
#include "internal.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// ---- SDL's allocator, counted with the test thread's C++ allocations -----------------------

SDL_malloc_func gMalloc;
SDL_calloc_func gCalloc;
SDL_realloc_func gRealloc;
SDL_free_func gFree;
void* CountingMalloc(size_t n) {
  testalloc::Note();
  return gMalloc(n);
}
void* CountingCalloc(size_t n, size_t size) {
  testalloc::Note();
  return gCalloc(n, size);
}
void* CountingRealloc(void* p, size_t n) {
  testalloc::Note();
  return gRealloc(p, n);
}
void CountingFree(void* p) { gFree(p); }
// Installed before main, before SDL has allocated anything.
const bool gHooked = [] {
  SDL_GetMemoryFunctions(&gMalloc, &gCalloc, &gRealloc, &gFree);
  return SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, CountingFree) == 0;
}();

}  // namespace

namespace {

constexpr int kRate = 44100;
constexpr uint64_t kToneFrames = 11025;   // audio_tone.mp3: 0.25 s of 440 Hz
constexpr uint64_t kMusicFrames = 17640;  // audio_music.mp3: 0.40 s of 660 Hz
constexpr int kAudible = 300;             // sample magnitude that counts as sound

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<uint8_t> Fixture(const char* name) {
  return ReadBytes(fs::path(testpaths::SourceDir()) / "tests" / "data" / name);
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Mixed stereo frames so far and the length of one mixing period, from the post-mix hook.
std::atomic<uint64_t> gMixed{0};
std::atomic<int> gPeriod{0};
void CountMixed(void*, Uint8*, int len) {
  gMixed += static_cast<uint64_t>(len) / 4;
  gPeriod = len / 4;
}

// A fresh working folder (the resolver reads relative paths) and a disk-driver capture in it.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/audio_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "capture.raw").c_str(), 1);
    gMixed = 0;
    gamelib::AudioStart();
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    Mix_SetPostMix(CountMixed, nullptr);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(rate, kRate);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
    WaitFrames(1);
  }
  void TearDown() override {
    gamelib::AudioStop();
    Mix_SetPostMix(nullptr, nullptr);
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // LoadSound and StartMusic on a fixture copied to sound/ in the working folder.
  int32_t Load(const char* fixture, int32_t buffers) {
    WriteBytes(dir_ / "sound" / fixture, Fixture(fixture));
    return LoadSound(gamelib::Utf8ToUtf16(std::string("sound/") + fixture).c_str(), buffers, -1);
  }
  int32_t PlayMusic(const char* fixture) {
    WriteBytes(dir_ / "sound" / fixture, Fixture(fixture));
    return StartMusic(gamelib::Utf8ToUtf16(std::string("sound/") + fixture).c_str(), 1);
  }

  static uint64_t Now() { return gMixed.load(); }
  static uint64_t Period() { return static_cast<uint64_t>(gPeriod.load()); }
  // Waits until the mixer has mixed `frames` more frames (up to 5 s).
  static void WaitFrames(uint64_t frames) {
    const uint64_t until = Now() + frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Now() < until && std::chrono::steady_clock::now() < deadline) SDL_Delay(1);
    ASSERT_GE(Now(), until) << "the mixer stopped mixing";
  }
  // Starts the sound and gives the mixed-frame position its first frame is mixed at: the
  // start of the next period, when no period was mixed during the call (retried otherwise).
  static uint64_t StartAt(int32_t sound, int32_t mode) {
    for (;;) {
      const uint64_t before = Now();
      EXPECT_EQ(StartSound(sound, mode, 1), 0);
      if (Now() == before) return before;
      HaltSound(sound);
    }
  }

  // Stops the library and reads the capture as stereo frames on the mixed-frame timeline:
  // what the device wrote before the hook was in place (paused silence, the first periods) is
  // dropped from the front.
  void StopAndCapture() {
    gamelib::AudioStop();
    const std::vector<uint8_t> raw = ReadBytes(dir_ / "capture.raw");
    const uint64_t fileFrames = raw.size() / 4;
    const uint64_t mixed = Now();
    ASSERT_GE(fileFrames, mixed);
    const std::size_t lead = static_cast<std::size_t>(fileFrames - mixed) * 4;
    samples_.resize((raw.size() - lead) / 2);
    std::memcpy(samples_.data(), raw.data() + lead, samples_.size() * 2);
  }
  uint64_t Frames() const { return samples_.size() / 2; }
  int Peak(uint64_t from, uint64_t to) const {
    int peak = 0;
    for (uint64_t i = from * 2; i < std::min<uint64_t>(to, Frames()) * 2; ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(samples_[i])));
    }
    return peak;
  }
  double Rms(uint64_t from, uint64_t to) const {
    double sum = 0;
    uint64_t n = 0;
    for (uint64_t i = from * 2; i < std::min<uint64_t>(to, Frames()) * 2; ++i, ++n) {
      sum += double(samples_[i]) * samples_[i];
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
  }
  // First and one past the last audible frame at or after `from`; {0, 0} when none.
  std::pair<uint64_t, uint64_t> AudibleSpan(uint64_t from, uint64_t to) const {
    uint64_t first = 0, last = 0;
    bool any = false;
    for (uint64_t f = from; f < std::min(to, Frames()); ++f) {
      if (std::abs(int(samples_[2 * f])) > kAudible ||
          std::abs(int(samples_[2 * f + 1])) > kAudible) {
        if (!any) first = f;
        any = true;
        last = f + 1;
      }
    }
    return {first, last};
  }

  fs::path dir_;
  fs::path oldCwd_;
  std::vector<int16_t> samples_;
};

// Polls `ready` until it gives 0 (up to 5 s); the mixed-frame position when it did.
template <class F>
uint64_t WaitUntilZero(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ready() != 0 && std::chrono::steady_clock::now() < deadline) SDL_Delay(1);
  EXPECT_EQ(ready(), 0) << "still playing after 5 s";
  return gMixed.load();
}

TEST(AudioWithoutStart, EveryOperationFailsQuietly) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(LoadSound(u"sound/train.mp3", 3, -1), -1);
    EXPECT_EQ(gamelib::LoadSoundFromMemory(Fixture("audio_tone.mp3"), 3), -1);
    EXPECT_EQ(SetSoundVolume(40, 0), -1);
    EXPECT_EQ(StartSound(0, 1, 1), -1);
    EXPECT_EQ(IsSoundPlaying(0), -1);
    EXPECT_EQ(HaltSound(0), -1);
    EXPECT_EQ(StartMusic(u"sound/m0.mp3", 1), -1);
    EXPECT_EQ(SetMusicVolume(40), -1);
    EXPECT_EQ(IsMusicPlaying(), 0);
    EXPECT_EQ(HaltMusic(), -1);
    gamelib::AudioStop();  // stopping what never started is harmless
    if (round == 0) {
      // A start and stop leave the same state behind: the old handle is gone with the mixer.
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      gamelib::AudioStart();
      ASSERT_EQ(gamelib::LoadSoundFromMemory(Fixture("audio_tone.mp3"), 3), 0);
      gamelib::AudioStop();
      unsetenv("SDL_AUDIODRIVER");
    }
  }
}

TEST_F(AudioTest, StartedSoundIsHeardWithinOnePeriodAndReadsPlayingUntilItEnds) {
  const int32_t tone = Load("audio_tone.mp3", 3);
  ASSERT_GE(tone, 0);
  EXPECT_EQ(IsSoundPlaying(tone), 0);
  WaitFrames(Period());
  const uint64_t start = StartAt(tone, 1);
  // No gap: playing from the call's return, through the periods before it is first mixed.
  for (int i = 0; Now() < start + Period() && i < 1000000; ++i) ASSERT_EQ(IsSoundPlaying(tone), 1);
  const uint64_t ended = WaitUntilZero([&] { return IsSoundPlaying(tone); });
  EXPECT_GE(ended, start + kToneFrames);
  EXPECT_LE(ended, start + kToneFrames + 3 * Period());
  WaitFrames(Period());
  const uint64_t period = Period();
  StopAndCapture();

  EXPECT_EQ(Peak(0, start), 0) << "sound before the start";
  const auto [first, last] = AudibleSpan(start, Frames());
  EXPECT_LT(first, start + period) << "not heard within one mixing period";
  EXPECT_NEAR(double(last - first), double(kToneFrames), 200.0);
  EXPECT_EQ(Peak(start + kToneFrames, Frames()), 0) << "sound after its end";
}

TEST_F(AudioTest, VolumeMapsOntoTheMixerScale) {
  const int32_t tone = Load("audio_tone.mp3", 3);
  ASSERT_GE(tone, 0);
  struct Case {
    int32_t volume;
    double ratio;  // to full volume: the mixer's 0..128 over 128
  };
  const Case cases[] = {{255, 1.0}, {40, 20.0 / 128.0}, {0, 0.0}, {300, 1.0}, {-5, 0.0}};
  std::vector<uint64_t> starts;
  for (const Case& c : cases) {
    ASSERT_EQ(SetSoundVolume(c.volume, tone), 0);
    starts.push_back(StartAt(tone, 1));
    WaitUntilZero([&] { return IsSoundPlaying(tone); });
  }
  WaitFrames(Period());
  StopAndCapture();
  // The steady middle of each play, clear of the tone's first and last milliseconds.
  auto middleRms = [&](uint64_t s) { return Rms(s + 2000, s + kToneFrames - 2000); };
  const double full = middleRms(starts[0]);
  ASSERT_GT(full, 5000.0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(middleRms(starts[i]) / full, cases[i].ratio, 0.01) << "volume " << cases[i].volume;
  }
  EXPECT_EQ(SetSoundVolume(40, -1), -1);
}

TEST_F(AudioTest, HaltedSoundIsSilenceAndLoopedSoundKeepsGoing) {
  const int32_t tone = Load("audio_tone.mp3", 3);
  ASSERT_GE(tone, 0);
  const uint64_t start = StartAt(tone, 3);
  WaitFrames(2 * kToneFrames + kToneFrames / 2);  // past two whole lengths
  EXPECT_EQ(IsSoundPlaying(tone), 1);
  EXPECT_EQ(HaltSound(tone), 0);
  const uint64_t halted = Now();
  EXPECT_EQ(IsSoundPlaying(tone), 0);
  EXPECT_EQ(HaltSound(tone), 0);  // nothing when silent
  WaitFrames(4 * Period());
  const uint64_t period = Period();
  StopAndCapture();

  // Looped: the same level in the second and third pass as in the first, with no gap at the
  // seams (a 440 Hz sine never stays below the threshold for more than a few frames).
  const double firstPass = Rms(start + 500, start + kToneFrames - 500);
  EXPECT_GT(firstPass, 5000.0);
  EXPECT_NEAR(Rms(start + kToneFrames + 500, start + 2 * kToneFrames - 500) / firstPass, 1.0, 0.02);
  uint64_t quietRun = 0, longestQuiet = 0;
  for (uint64_t f = start + 100; f < start + 2 * kToneFrames + 1000; ++f) {
    quietRun = std::abs(int(samples_[2 * f])) < 50 ? quietRun + 1 : 0;
    longestQuiet = std::max(longestQuiet, quietRun);
  }
  EXPECT_LT(longestQuiet, 20u) << "a gap in the loop";
  EXPECT_EQ(Peak(halted + period, Frames()), 0) << "sound after the halt";
}

TEST_F(AudioTest, EachStartTakesTheNextBufferAndOtherSoundsKeepTheirs) {
  const int32_t tone = Load("audio_tone.mp3", 3);
  const int32_t other = Load("audio_music.mp3", 2);
  ASSERT_GE(tone, 0);
  ASSERT_GE(other, 0);
  ASSERT_NE(tone, other);
  ASSERT_EQ(SetSoundVolume(40, tone), 0);  // 20/128 each: three together do not clip

  const uint64_t single = StartAt(tone, 3);
  WaitFrames(kToneFrames / 2);
  EXPECT_EQ(HaltSound(tone), 0);
  WaitFrames(Period());

  // Three starts in one period: three copies in phase, three times the level.
  uint64_t triple = 0;
  for (;;) {
    const uint64_t before = Now();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StartSound(tone, 3, 1), 0);
    if (Now() == before) {
      triple = before;
      break;
    }
    HaltSound(tone);
  }
  EXPECT_EQ(Mix_Playing(-1), 3);
  WaitFrames(kToneFrames / 2);
  // A fourth start restarts the first buffer; the other sound's buffers are not taken.
  ASSERT_EQ(StartSound(other, 3, 1), 0);
  ASSERT_EQ(StartSound(tone, 3, 1), 0);
  EXPECT_EQ(Mix_Playing(-1), 4);
  EXPECT_EQ(IsSoundPlaying(other), 1);
  EXPECT_EQ(HaltSound(tone), 0);
  EXPECT_EQ(IsSoundPlaying(tone), 0);
  EXPECT_EQ(IsSoundPlaying(other), 1);
  EXPECT_EQ(Mix_Playing(-1), 1);
  StopAndCapture();

  const double one = Rms(single + 1000, single + 4000);
  ASSERT_GT(one, 500.0);
  EXPECT_NEAR(Rms(triple + 1000, triple + 4000) / one, 3.0, 0.05);
}

TEST_F(AudioTest, MusicPlaysOnceToItsEndThenReadsNotPlaying) {
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(HaltMusic(), 0);  // none: nothing happens
  std::vector<uint64_t> starts;
  for (int32_t volume : {255, 40}) {
    const uint64_t before = Now();
    ASSERT_EQ(PlayMusic("audio_music.mp3"), 0);
    ASSERT_EQ(SetMusicVolume(volume), 0);
    starts.push_back(before);
    EXPECT_EQ(IsMusicPlaying(), 1);
    const uint64_t ended = WaitUntilZero([] { return IsMusicPlaying(); });
    EXPECT_GE(ended, before + kMusicFrames - Period());
    EXPECT_LE(ended, before + kMusicFrames + 4 * Period());
    WaitFrames(2 * Period());
    EXPECT_EQ(IsMusicPlaying(), 0);  // it stays ended: played once, not looped
  }
  EXPECT_EQ(HaltMusic(), 0);
  const uint64_t period = Period();
  StopAndCapture();

  const auto [first, last] = AudibleSpan(starts[0], starts[1]);
  EXPECT_LT(first, starts[0] + 2 * period);
  EXPECT_NEAR(double(last - first), double(kMusicFrames), 1500.0);
  EXPECT_EQ(Peak(last, starts[1]), 0);
  const double full = Rms(first + 3000, first + 12000);
  const uint64_t second = AudibleSpan(starts[1], Frames()).first;
  EXPECT_NEAR(Rms(second + 3000, second + 12000) / full, 20.0 / 128.0, 0.01);
}

TEST_F(AudioTest, AFailedMusicStartLeavesNoMusic) {
  ASSERT_EQ(PlayMusic("audio_music.mp3"), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  WaitFrames(Period());
  std::vector<uint8_t> cut = Fixture("audio_music.mp3");
  cut.resize(cut.size() / 2);
  EXPECT_EQ(gamelib::StartMusicFromMemory(cut, 1), -1);
  const uint64_t failed = Now();
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(gamelib::StartMusicFromMemory(Fixture("audio_music.mp3"), 3), -1);  // once only
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(StartMusic(u"sound/none.mp3", 1), -1);
  EXPECT_EQ(StartMusic(nullptr, 1), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(HaltMusic(), 0);
  WaitFrames(3 * Period());
  const uint64_t period = Period();
  StopAndCapture();
  EXPECT_GT(Peak(0, failed), kAudible);
  EXPECT_EQ(Peak(failed + period, Frames()), 0) << "the old music plays on after a failed start";
}

// Bytes that are not one whole MP3 stream fail as a sound and as music, without a crash.
TEST_F(AudioTest, BadBytesFailToLoad) {
  const std::vector<uint8_t> tone = Fixture("audio_tone.mp3");
  ASSERT_GT(tone.size(), 1000u);
  // Frame starts of the fixture (64 kbit/s, 44.1 kHz: 208 or 209 bytes a frame).
  std::vector<std::size_t> frames;
  for (std::size_t i = 0; i + 1 < tone.size(); ++i) {
    if (tone[i] == 0xFF && tone[i + 1] == 0xFB) frames.push_back(i);
  }
  ASSERT_GE(frames.size(), 10u);
  auto cut = [&](std::size_t n) { return std::vector<uint8_t>(tone.begin(), tone.begin() + n); };
  std::vector<uint8_t> wav(44, 0);
  std::memcpy(wav.data(), "RIFF\x24\x00\x00\x00WAVEfmt ", 16);
  wav.insert(wav.end(), tone.begin(), tone.end());
  std::vector<uint8_t> noise(3000);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  std::vector<uint8_t> id3Only = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10,
                                  0,   0,   0,   0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> id3Overlong = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  id3Overlong.insert(id3Overlong.end(), tone.begin(), tone.end());

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"empty", {}},
      {"ten bytes", cut(10)},
      {"cut inside a frame", cut(tone.size() / 2 + 7)},
      {"cut at a frame start", cut(frames.back())},
      {"cut inside the last header", cut(frames.back() + 2)},
      {"the Info frame alone", cut(frames[1])},
      {"a WAV", wav},
      {"noise", noise},
      {"an ID3 tag alone", id3Only},
      {"an ID3 tag longer than the file", id3Overlong},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    std::size_t begin = 0, end = 0;
    EXPECT_FALSE(gamelib::FindMp3Stream(b.bytes.data(), b.bytes.size(), begin, end));
    EXPECT_EQ(gamelib::LoadSoundFromMemory(b.bytes, 3), -1);
    EXPECT_EQ(gamelib::StartMusicFromMemory(b.bytes, 1), -1);
    EXPECT_EQ(IsMusicPlaying(), 0);
  }
  // Wrapped in tags that players write, the stream still loads.
  std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 'T', 'I', 'T', '2'};
  tagged.insert(tagged.end(), tone.begin(), tone.end());
  std::vector<uint8_t> v1(128, 0);
  std::memcpy(v1.data(), "TAG", 3);
  tagged.insert(tagged.end(), v1.begin(), v1.end());
  std::size_t begin = 0, end = 0;
  ASSERT_TRUE(gamelib::FindMp3Stream(tagged.data(), tagged.size(), begin, end));
  EXPECT_EQ(begin, 14u);
  EXPECT_EQ(end, 14u + tone.size());
  EXPECT_GE(gamelib::LoadSoundFromMemory(tagged, 3), 0);
  // Play buffers: at least one, and a bound.
  EXPECT_EQ(gamelib::LoadSoundFromMemory(tone, 0), -1);
  EXPECT_EQ(gamelib::LoadSoundFromMemory(tone, -3), -1);
  EXPECT_EQ(gamelib::LoadSoundFromMemory(tone, 1000000), -1);
  const int32_t ok = gamelib::LoadSoundFromMemory(tone, 1);
  ASSERT_GE(ok, 0);
  EXPECT_EQ(StartSound(ok, 2, 1), -1);  // only once (1) and looped (3)
  EXPECT_EQ(StartSound(ok, 1, 0), -1);  // no resuming
  EXPECT_EQ(IsSoundPlaying(ok), 0);
  for (int32_t invalid : {-1, ok + 1, 1 << 30}) {
    EXPECT_EQ(StartSound(invalid, 1, 1), -1);
    EXPECT_EQ(IsSoundPlaying(invalid), -1);
    EXPECT_EQ(HaltSound(invalid), -1);
    EXPECT_EQ(SetSoundVolume(100, invalid), -1);
  }
}

// Files come through the resolver: loose, from a zip archive standing in for the folder, and
// a corrupt archive or a missing entry fails like a missing file.
TEST_F(AudioTest, FilesComeThroughTheResolver) {
  WriteBytes(dir_ / "loose" / "tone.mp3", Fixture("audio_tone.mp3"));
  EXPECT_GE(LoadSound(u"loose/tone.mp3", 3, -1), 0);
  EXPECT_EQ(LoadSound(u"loose/none.mp3", 3, -1), -1);

  const std::vector<uint8_t> music = Fixture("audio_music.mp3");
  int error = 0;
  zip_t* zip = zip_open("sound.dat", ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  zip_source_t* source = zip_source_buffer(zip, music.data(), music.size(), 0);
  ASSERT_GE(zip_file_add(zip, "m0.mp3", source, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(zip), 0);
  ASSERT_EQ(SetArchiveExtension(u"dat"), 0);

  EXPECT_GE(LoadSound(u"sound/m0.mp3", 3, -1), 0);
  // Streamed from the bytes read out of the archive, the music plays its whole length.
  const uint64_t start = Now();
  ASSERT_EQ(StartMusic(u"sound/m0.mp3", 1), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  EXPECT_GE(WaitUntilZero([] { return IsMusicPlaying(); }), start + kMusicFrames - Period());
  ASSERT_EQ(StartMusic(u"sound/m0.mp3", 1), 0);
  // The archive stands in for the folder: a loose file beside it is not looked at.
  WriteBytes(dir_ / "sound" / "m1.mp3", music);
  EXPECT_EQ(StartMusic(u"sound/m1.mp3", 1), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(LoadSound(u"sound/m1.mp3", 3, -1), -1);

  WriteBytes(dir_ / "sound.dat", Fixture("audio_tone.mp3"));  // not a zip at all
  EXPECT_EQ(StartMusic(u"sound/m0.mp3", 1), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(LoadSound(u"sound/m0.mp3", 3, -1), -1);
  SetArchiveExtension(u"");
}

TEST_F(AudioTest, PerFrameCallsAllocateNothing) {
  const int32_t tone = Load("audio_tone.mp3", 3);
  ASSERT_GE(tone, 0);
  ASSERT_TRUE(gHooked);
  ASSERT_EQ(StartSound(tone, 3, 1), 0);
  const long before = testalloc::Allocations();
  testalloc::Count(true);
  int32_t sum = 0;
  for (int i = 0; i < 1000; ++i) {
    sum += IsSoundPlaying(tone) + IsMusicPlaying() + HaltMusic() + IsSoundPlaying(-1);
  }
  testalloc::Count(false);
  EXPECT_EQ(sum, 0);  // 1 + 0 + 0 - 1 each time
  EXPECT_EQ(testalloc::Allocations() - before, 0);
  // Sanity of the counter itself.
  testalloc::Count(true);
  void* p = SDL_malloc(16);
  testalloc::Count(false);
  SDL_free(p);
  EXPECT_EQ(testalloc::Allocations() - before, 1);
}

// No device to open: the dummy driver takes over and sounds keep their timing, silently.
// Both ways in: a driver that does not exist, and a driver that exists but cannot open.
TEST(AudioFallback, DummyDriverKeepsPlayingEndingAndHaltingInRealTime) {
  const struct {
    const char* driver;
    const char* diskFile;
  } cases[] = {{"nosuchdriver", nullptr}, {"disk", "/nonexistent/folder/capture.raw"}};
  const std::vector<uint8_t> tone = Fixture("audio_tone.mp3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.diskFile != nullptr) setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
    gamelib::AudioStart();
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    const int32_t sound = gamelib::LoadSoundFromMemory(tone, 3);
    ASSERT_GE(sound, 0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(StartSound(sound, 1, 1), 0);
    EXPECT_EQ(IsSoundPlaying(sound), 1);
    while (IsSoundPlaying(sound) == 1 &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
      SDL_Delay(1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    EXPECT_GT(seconds, 0.2);  // 0.25 s of sound, less one mixing period
    EXPECT_LT(seconds, 2.0);  // generous: the CI machine may be busy
    ASSERT_EQ(StartSound(sound, 3, 1), 0);
    SDL_Delay(400);
    EXPECT_EQ(IsSoundPlaying(sound), 1);  // looped past its length
    EXPECT_EQ(HaltSound(sound), 0);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    ASSERT_EQ(gamelib::StartMusicFromMemory(tone, 1), 0);
    EXPECT_EQ(IsMusicPlaying(), 1);
    gamelib::AudioStop();
    unsetenv("SDL_DISKAUDIOFILE");
  }
  // A later start tries the user's driver again.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  gamelib::AudioStart();
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
  EXPECT_GE(gamelib::LoadSoundFromMemory(tone, 3), 0);
  gamelib::AudioStop();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
