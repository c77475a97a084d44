// Sound effects and music on SDL_mixer: each sound is decoded once and owns a fixed range of
// mixer channels (its play buffers); music streams from the file's bytes kept in memory.
// Every call runs on the program's thread; the mixer's own thread is only reached through
// SDL_mixer calls, which take the audio lock themselves. No mixer callback is used.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "audio_decode.h"
#include "gamelib.h"
#include "internal.h"

namespace gamelib {

namespace {

// 44.1 kHz stereo, 1024 frames a mixing period (23 ms): short enough that a started sound is
// heard within a 60 Hz frame plus one period, long enough not to underrun while the software
// renderer keeps every core busy.
constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kPeriodFrames = 1024;
// A sane bound on play buffers per sound and in all: each is a mixer channel.
constexpr int32_t kMaxBuffersPerSound = 64;
constexpr int kMaxChannels = 4096;

struct Sound {
  Mix_Chunk* chunk = nullptr;
  int firstChannel = 0;  // the sound owns channels firstChannel .. firstChannel + buffers - 1
  int buffers = 0;
  int next = 0;                 // the buffer the next start takes, 0 .. buffers - 1
  int volume = MIX_MAX_VOLUME;  // mixer scale 0..128
};

struct AudioState {
  bool subsystem = false;     // we hold a reference on SDL's audio subsystem
  bool open = false;          // the mixer is open: sounds and music work
  std::vector<Sound> sounds;  // index = handle
  int channelsInUse = 0;      // channels 0 .. channelsInUse - 1 belong to sounds
  Mix_Music* music = nullptr;
  std::vector<uint8_t> musicBytes;  // the stream Mix_Music reads from while it exists
  // A failed music start is reported once until music plays again: the program retries every
  // frame when its files are missing.
  bool musicFailureReported = false;
};

AudioState g;

int ToMixerVolume(int32_t volume) {
  const int32_t v = std::clamp<int32_t>(volume, 0, 255);
  return static_cast<int>((v * MIX_MAX_VOLUME + 127) / 255);
}

Sound* FindSound(int32_t handle) {
  if (!g.open || handle < 0 || static_cast<std::size_t>(handle) >= g.sounds.size()) {
    return nullptr;
  }
  return &g.sounds[static_cast<std::size_t>(handle)];
}

void DiscardMusic() {
  if (g.music != nullptr) {
    Mix_HaltMusic();
    Mix_FreeMusic(g.music);
    g.music = nullptr;
  }
  std::vector<uint8_t>().swap(g.musicBytes);
}

// The mixer always mixes at 44.1 kHz stereo, whatever the device takes (SDL converts after
// the mix): the sounds are 44.1 kHz, and decoding them to another rate would resample each
// chunk on its own, which trims its end and puts a seam into a looped sound.
bool OpenMixer() {
  return Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kOutputChannels, kPeriodFrames, nullptr, 0) == 0;
}

}  // namespace

void AudioStart() {
  if (g.subsystem) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    // The chosen driver does not exist here. SDL reads SDL_AUDIODRIVER over an ordinary hint,
    // so the dummy driver is asked for at override priority, once, and the hint then reset so
    // a later start tries the user's choice again.
    std::fprintf(stderr, "gamelib: audio: %s; playing silently\n", SDL_GetError());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) {
      std::fprintf(stderr, "gamelib: audio: no driver at all: %s\n", SDL_GetError());
      return;
    }
  }
  g.subsystem = true;
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
    std::fprintf(stderr, "gamelib: audio: no MP3 decoder: %s\n", Mix_GetError());
  }
  g.open = OpenMixer();
  if (!g.open) {
    // No device to open (no sound card, no sound server): the dummy driver consumes the mix in
    // real time, so sounds still start, end and stop as they would, only unheard.
    std::fprintf(stderr, "gamelib: audio: %s; playing silently\n", Mix_GetError());
    g.open = SDL_AudioInit("dummy") == 0 && OpenMixer();
    if (!g.open) {
      std::fprintf(stderr, "gamelib: audio: no mixer: %s\n", Mix_GetError());
    }
  }
}

void AudioStop() {
  if (g.open) {
    DiscardMusic();
    Mix_HaltChannel(-1);
    for (Sound& s : g.sounds) Mix_FreeChunk(s.chunk);
    Mix_ReserveChannels(0);
    Mix_CloseAudio();
  }
  std::vector<Sound>().swap(g.sounds);
  g.channelsInUse = 0;
  g.open = false;
  if (g.subsystem) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g.subsystem = false;
  }
}

// The frames of a whole MP3 in `bytes`, as a read-only stream for the mixer; nullptr when the
// bytes are none (or the mixer is closed). The stream reads `bytes` in place.
static SDL_RWops* OpenMp3Stream(const std::vector<uint8_t>& bytes) {
  std::size_t begin = 0, end = 0;
  if (!g.open || bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
      !FindMp3Stream(bytes.data(), bytes.size(), begin, end)) {
    return nullptr;
  }
  return SDL_RWFromConstMem(bytes.data() + begin, static_cast<int>(end - begin));
}

Mix_Chunk* DecodeSound(const std::vector<uint8_t>& bytes) {
  SDL_RWops* rw = OpenMp3Stream(bytes);
  if (rw == nullptr) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (chunk != nullptr && chunk->alen == 0) {
    Mix_FreeChunk(chunk);
    return nullptr;
  }
  return chunk;
}

int32_t LoadSoundFromMemory(const std::vector<uint8_t>& bytes, int32_t buffers) {
  if (!g.open || buffers < 1 || buffers > kMaxBuffersPerSound ||
      g.channelsInUse + buffers > kMaxChannels) {
    return -1;
  }
  Mix_Chunk* chunk = DecodeSound(bytes);
  if (chunk == nullptr) return -1;
  Sound s;
  s.chunk = chunk;
  s.firstChannel = g.channelsInUse;
  s.buffers = buffers;
  const int end = s.firstChannel + buffers;
  // Growing keeps the channels that already play; the new ones start halted at full volume.
  if (Mix_AllocateChannels(-1) < end) Mix_AllocateChannels(end);
  // Reserved channels are never picked for "any free channel", so only this sound plays here.
  Mix_ReserveChannels(end);
  const int32_t handle = static_cast<int32_t>(g.sounds.size());
  Mix_GroupChannels(s.firstChannel, end - 1, handle);
  for (int ch = s.firstChannel; ch < end; ++ch) Mix_Volume(ch, s.volume);
  g.channelsInUse = end;
  g.sounds.push_back(s);
  return handle;
}

int32_t StartMusicFromMemory(std::vector<uint8_t> bytes, int32_t mode) {
  if (!g.open) return -1;
  DiscardMusic();
  if (mode != 1) return -1;
  // The music reads from these bytes as it plays: they move into the state and stay there,
  // unmoved, until the music is freed.
  g.musicBytes = std::move(bytes);
  SDL_RWops* rw = OpenMp3Stream(g.musicBytes);
  Mix_Music* music = rw != nullptr ? Mix_LoadMUSType_RW(rw, MUS_MP3, 1) : nullptr;
  // Loops 1: played through once (SDL_mixer counts 0 and 1 both as a single play).
  if (music == nullptr || Mix_PlayMusic(music, 1) != 0) {
    if (music != nullptr) Mix_FreeMusic(music);
    std::vector<uint8_t>().swap(g.musicBytes);
    return -1;
  }
  g.music = music;
  return 0;
}

}  // namespace gamelib

using gamelib::g;

int32_t LoadSound(const char16_t* path, int32_t buffers, int32_t /*reserved*/) {
  if (!g.open || path == nullptr) return -1;
  const std::string file = gamelib::Utf16ToUtf8(path);
  std::vector<uint8_t> bytes;
  if (!gamelib::ReadGameFile(file, bytes)) {
    std::fprintf(stderr, "gamelib: cannot read sound %s\n", file.c_str());
    return -1;
  }
  const int32_t handle = gamelib::LoadSoundFromMemory(bytes, buffers);
  if (handle < 0) std::fprintf(stderr, "gamelib: cannot load sound %s\n", file.c_str());
  return handle;
}

int32_t SetSoundVolume(int32_t volume, int32_t sound) {
  gamelib::Sound* s = gamelib::FindSound(sound);
  if (s == nullptr) return -1;
  s->volume = gamelib::ToMixerVolume(volume);
  for (int i = 0; i < s->buffers; ++i) Mix_Volume(s->firstChannel + i, s->volume);
  return 0;
}

int32_t StartSound(int32_t sound, int32_t mode, int32_t fromStart) {
  gamelib::Sound* s = gamelib::FindSound(sound);
  // Only once (1) and looped (3), from the beginning: no play position is kept to resume from.
  if (s == nullptr || (mode != 1 && mode != 3) || fromStart != 1) return -1;
  const int channel = s->firstChannel + s->next;
  s->next = (s->next + 1) % s->buffers;
  Mix_HaltChannel(channel);
  // Mix_PlayChannel marks the channel playing under the audio lock before it returns, so
  // IsSoundPlaying reads 1 from here on, before the mixer has mixed a single frame of it.
  return Mix_PlayChannel(channel, s->chunk, mode == 3 ? -1 : 0) == channel ? 0 : -1;
}

int32_t IsSoundPlaying(int32_t sound) {
  const gamelib::Sound* s = gamelib::FindSound(sound);
  if (s == nullptr) return -1;
  for (int i = 0; i < s->buffers; ++i) {
    if (Mix_Playing(s->firstChannel + i) != 0) return 1;
  }
  return 0;
}

int32_t HaltSound(int32_t sound) {
  const gamelib::Sound* s = gamelib::FindSound(sound);
  if (s == nullptr) return -1;
  for (int i = 0; i < s->buffers; ++i) Mix_HaltChannel(s->firstChannel + i);
  return 0;
}

int32_t StartMusic(const char16_t* path, int32_t mode) {
  if (!g.open) return -1;
  const std::string file = gamelib::Utf16ToUtf8(path);
  std::vector<uint8_t> bytes;
  const bool read = gamelib::ReadGameFile(file, bytes);
  const int32_t result = read ? gamelib::StartMusicFromMemory(std::move(bytes), mode) : -1;
  if (result == 0) {
    g.musicFailureReported = false;
  } else {
    gamelib::DiscardMusic();
    if (!g.musicFailureReported) {
      std::fprintf(stderr, "gamelib: cannot %s music %s (further failures unreported)\n",
                   read ? "play" : "read", file.c_str());
      g.musicFailureReported = true;
    }
  }
  return result;
}

int32_t SetMusicVolume(int32_t volume) {
  if (!g.open) return -1;
  // The mixer keeps one music volume; it holds for this music and the ones after it.
  Mix_VolumeMusic(gamelib::ToMixerVolume(volume));
  return 0;
}

int32_t IsMusicPlaying() {
  // Mix_PlayingMusic reads the mixer's state under its lock; music that has played to its end
  // has been halted by the mixer and reads 0.
  return g.open && g.music != nullptr && Mix_PlayingMusic() != 0 ? 1 : 0;
}

int32_t HaltMusic() {
  if (!g.open) return -1;
  gamelib::DiscardMusic();
  return 0;
}
