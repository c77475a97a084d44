// Sound effects and music. (Placeholder until the audio service lands: everything is silent.)
#include "gamelib.h"
#include "internal.h"

namespace gamelib {
void AudioStart() {}
void AudioStop() {}
}  // namespace gamelib

int32_t LoadSound(const char16_t*, int32_t, int32_t) { return -1; }
int32_t SetSoundVolume(int32_t, int32_t) { return -1; }
int32_t StartSound(int32_t, int32_t, int32_t) { return -1; }
int32_t IsSoundPlaying(int32_t) { return -1; }
int32_t HaltSound(int32_t) { return -1; }
int32_t StartMusic(const char16_t*, int32_t) { return -1; }
int32_t SetMusicVolume(int32_t) { return -1; }
int32_t IsMusicPlaying() { return 0; }
int32_t HaltMusic() { return 0; }
