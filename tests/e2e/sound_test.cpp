// What the program plays, heard through SDL's disk audio driver: the background music that
// Space switches off and on again with the next track, and the running-train sound that plays
// only in the split view. Each test runs the program in a folder holding only the sounds it
// listens for, so silence means silence.
#include <SDL.h>
#include <SDL_mixer.h>

#include "disk_audio.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using Sound = ProgramTest;

const std::vector<std::string> kMusicFiles = {"m0.mp3", "m1.mp3", "m2.mp3",
                                              "m3.mp3", "m4.mp3", "m5.mp3"};

// A sound file decoded by SDL_mixer into the format the program's mixer plays (the program
// plays its music through the same decoder): interleaved 16-bit stereo at 44.1 kHz.
std::vector<int16_t> Decode(const std::string& path) {
  std::vector<int16_t> out;
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return out;
  if (Mix_OpenAudio(kAudioRate, AUDIO_S16SYS, kAudioChannels, 1024) == 0) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (Mix_Chunk* chunk = Mix_LoadWAV(path.c_str())) {
      if (rate == kAudioRate && channels == kAudioChannels && format == AUDIO_S16SYS) {
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        out.assign(samples, samples + chunk->alen / sizeof(int16_t));
      }
      Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return out;
}

size_t FirstSound(const std::vector<float>& mono) {
  for (size_t i = 0; i < mono.size(); ++i) {
    if (mono[i] != 0.0f) return i;
  }
  return mono.size();
}

// A run of `frames` silent frames somewhere after frame `from` of the file.
bool SilenceAfter(const std::string& path, size_t from, size_t frames) {
  const std::vector<int16_t> s = ReadAudio(path, from);
  size_t run = 0;
  for (size_t f = 0; f < s.size() / kAudioChannels; ++f) {
    run = s[2 * f] == 0 && s[2 * f + 1] == 0 ? run + 1 : 0;
    if (run >= frames) return true;
  }
  return false;
}
bool SoundAfter(const std::string& path, size_t from) {
  const std::vector<int16_t> s = ReadAudio(path, from);
  return Peak(s, 0, s.size()) > 0;
}
// Waits until the program has played `ms` more, then tells whether all of it was silent.
bool SilentFor(const std::string& path, int ms) {
  const size_t from = AudioFramesWritten(path);
  EXPECT_TRUE(WaitForAudioFrames(path, from + MsToFrames(ms), kReactMs));
  const std::vector<int16_t> s = ReadAudio(path, from, MsToFrames(ms));
  return Peak(s, 0, s.size()) == 0;
}

TEST_F(Sound, SpaceSilencesTheMusicAndBringsItBackWithTheNextTrack) {
  const std::string dir = scratch_.File("music-only");
  ASSERT_TRUE(MakeRunDir(dir, testpaths::RunDir(), kMusicFiles));
  std::vector<std::vector<float>> tracks;
  for (const std::string& name : kMusicFiles) {
    tracks.push_back(Mono(Decode(std::string(testpaths::RunDir()) + "/sound/" + name)));
    ASSERT_GT(tracks.back().size(), MsToFrames(2000)) << name << " did not decode";
  }

  Program& p = Launch(dir);
  ASSERT_NE(WaitForFrames(p), 0u);
  const std::string audio = p.AudioFile();

  // The music is on from the first frame: wait for a second of it.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<int16_t> s = ReadAudio(audio);
        const auto stretches = SoundStretches(s, MsToFrames(300));
        return !stretches.empty() &&
               s.size() / kAudioChannels - stretches[0].begin > MsToFrames(1000);
      },
      kStartMs))
      << "no music";

  // Space: off at the next polling frame; held until the mix falls silent.
  const size_t offPress = AudioFramesWritten(audio);
  ASSERT_TRUE(HoldUntil("space", [&] { return SilenceAfter(audio, offPress, MsToFrames(50)); }))
      << "the music went on";
  // Off stays off.
  EXPECT_TRUE(SilentFor(audio, 700));

  // Space again: on, with the next track from its beginning.
  const size_t onPress = AudioFramesWritten(audio);
  ASSERT_TRUE(HoldUntil("space", [&] { return SoundAfter(audio, onPress); }))
      << "the music did not come back";
  ASSERT_TRUE(WaitForAudioFrames(audio, AudioFramesWritten(audio) + MsToFrames(1000), kReactMs));
  EXPECT_EQ(EndWithEscape(p), 0);

  // The whole run, as played: stretches of music between silences. Normally two (track 0,
  // then track 1); should a key have been held into a second polling frame, each further
  // switch-on started the next track again, which the checks below allow for.
  const std::vector<int16_t> mix = ReadAudio(audio);
  const std::vector<float> played = Mono(mix);
  const auto stretches = SoundStretches(mix, MsToFrames(300));
  ASSERT_GE(stretches.size(), 2u);
  EXPECT_GE(stretches[1].begin - stretches[0].end, MsToFrames(600))
      << "the music was not off between the two presses";
  constexpr int kMaxLag = 2048;
  for (size_t k = 0; k < stretches.size() && k < tracks.size(); ++k) {
    SCOPED_TRACE("stretch " + std::to_string(k));
    const size_t length = std::min<size_t>(stretches[k].end - stretches[k].begin, 8192);
    ASSERT_GE(length, MsToFrames(50));
    // Where track k begins to sound; its first audible sample in the mix lies a little later
    // (the volume rounds the quietest samples to nothing).
    const size_t start = FirstSound(tracks[k]);
    int lag = 0;
    const double same = BestCorrelation(played, stretches[k].begin, tracks[k], start + kMaxLag,
                                        length, kMaxLag, &lag);
    EXPECT_GT(same, 0.9) << "stretch " << k << " is not track " << k << " from its beginning";
    if (k > 0) {
      // Nor the track before it started over: the pieces differ, so the match above means
      // something.
      const double previous = BestCorrelation(played, stretches[k].begin, tracks[k - 1],
                                              FirstSound(tracks[k - 1]) + kMaxLag, length, kMaxLag);
      EXPECT_LT(previous, 0.5);
    }
  }
}

TEST_F(Sound, TrainSoundPlaysOnlyInTheSplitView) {
  const std::string dir = scratch_.File("train-only");
  ASSERT_TRUE(MakeRunDir(dir, testpaths::RunDir(), {"train.mp3"}));
  Program& p = Launch(dir);
  const unsigned long window = WaitForFrames(p);
  ASSERT_NE(window, 0u);
  const std::string audio = p.AudioFile();

  // The bird's-eye view at the start: silent, and the faster key does not start the sound.
  EXPECT_TRUE(SilentFor(audio, 500));
  HoldFor("z", 150);
  EXPECT_TRUE(SilentFor(audio, 500)) << "the train sound played outside the split view";

  // F3: the split view, and the running train is heard, on and on.
  size_t mark = AudioFramesWritten(audio);
  ASSERT_TRUE(HoldUntil("F3", [&] { return SoundAfter(audio, mark); }))
      << "no train sound in the split view";
  mark = AudioFramesWritten(audio);
  ASSERT_TRUE(WaitForAudioFrames(audio, mark + MsToFrames(1000), kReactMs));
  const std::vector<int16_t> running = ReadAudio(audio, mark, MsToFrames(1000));
  EXPECT_FALSE(SilenceAfter(audio, mark, MsToFrames(20)));
  EXPECT_GT(Rms(running, 0, MsToFrames(1000)), 100.0);

  // Each of the other views stops it, and it stays silent there.
  for (const char* key : {"F1", "F2", "F4"}) {
    SCOPED_TRACE(key);
    mark = AudioFramesWritten(audio);
    ASSERT_TRUE(HoldUntil("F3", [&] { return SoundAfter(audio, mark); }));
    mark = AudioFramesWritten(audio);
    ASSERT_TRUE(HoldUntil(key, [&] { return SilenceAfter(audio, mark, MsToFrames(50)); }))
        << "the train sound played on after " << key;
    EXPECT_TRUE(SilentFor(audio, 400));
  }

  // In the split view the trains brought to a standstill fall silent, and heard again when
  // they start.
  mark = AudioFramesWritten(audio);
  ASSERT_TRUE(HoldUntil("F3", [&] { return SoundAfter(audio, mark); }));
  mark = AudioFramesWritten(audio);
  ASSERT_TRUE(HoldUntil(
      "x", [&] { return SilenceAfter(audio, mark, MsToFrames(50)); }, kSlowMs))
      << "stopped trains still sound";
  EXPECT_TRUE(SilentFor(audio, 400));
  mark = AudioFramesWritten(audio);
  EXPECT_TRUE(HoldUntil("z", [&] { return SoundAfter(audio, mark); }));
  EXPECT_EQ(EndWithEscape(p), 0);
}

}  // namespace
}  // namespace e2e
