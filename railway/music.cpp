// Background music: the six pieces "sound/m0.mp3" .. "sound/m5.mp3" played once each in turn,
// round and round; switching the music on again continues with the piece after the last one
// started, from its beginning.
#include "music.h"

#include "gamelib.h"

namespace {

constexpr int32_t PieceCount = 6;
constexpr int32_t KeyPollPeriod = 6;  // frames
constexpr int32_t MusicBit = 0x1000;  // Space, joypad button 9
constexpr int32_t MusicVolume = 40;
constexpr int32_t PlayOnce = 1;

struct MusicState {
  bool MusicOn = true;
  int32_t MusicIndex = 0;  // the piece to start next, 0..5
  // Frames since the start modulo the polling period (never overflows); the key is read when
  // it is 0, i.e. in frames 1, 7, 13, ...
  int32_t MusicFrameCount = 0;
};

MusicState music;

}  // namespace

void BuildMusicNames(MusicNames& names) {
  for (int32_t i = 0; i < PieceCount; ++i) {
    wsprintfW(names.Names[i], u"%s%d%s", u"sound/m", i, u".mp3");
  }
}

void UpdateBackgroundMusic(const MusicNames& names) {
  const int32_t n = music.MusicFrameCount;
  music.MusicFrameCount = (n + 1) % KeyPollPeriod;
  if (n == 0 && (ReadPadBits(PadKeyboardAndFirstJoypad) & MusicBit) != 0) {
    music.MusicOn = !music.MusicOn;
  }
  if (!music.MusicOn) {
    HaltMusic();  // every frame while off: nothing when there is none
    return;
  }
  if (IsMusicPlaying() != 0) return;
  // A piece that cannot be played leaves none playing, so the next frame tries the one after.
  StartMusic(names.Names[music.MusicIndex], PlayOnce);
  SetMusicVolume(MusicVolume);
  music.MusicIndex = (music.MusicIndex + 1) % PieceCount;
}

void ResetBackgroundMusic() { music = MusicState{}; }
