// libFuzzer target: the sound loader on arbitrary bytes, decoded from memory as LoadSound does
// (the stream check, then the mixer's MP3 decoder), and the same bytes started as music.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio_decode.h"
#include "gamelib.h"
#include "internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Silent and in real time, whatever the machine has; the mixer is opened once for the run.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  gamelib::AudioStart();
  std::atexit(gamelib::AudioStop);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (Mix_Chunk* chunk = gamelib::DecodeSound(bytes)) Mix_FreeChunk(chunk);
  if (gamelib::StartMusicFromMemory(bytes, 1) == 0) HaltMusic();
  return 0;
}
