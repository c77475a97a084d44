// Background music: six pieces in turn, switched off and on by the music key.
#pragma once

#include <cstdint>

struct MusicNames {
  char16_t Names[6][16];  // "sound/m0.mp3" .. "sound/m5.mp3"
};

void BuildMusicNames(MusicNames& names);
void UpdateBackgroundMusic(const MusicNames& names);
