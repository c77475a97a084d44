// Background music: six pieces in turn, switched off and on by the music key.
#pragma once

#include <cstdint>

struct MusicNames {
  char16_t Names[6][16];  // "sound/m0.mp3" .. "sound/m5.mp3"
};

// Start-up: writes the six file names.
void BuildMusicNames(MusicNames& names);
// Once per frame: polls the music key in the first frame and every sixth after it, halts the
// music while it is off, and starts the next piece whenever none plays while it is on.
void UpdateBackgroundMusic(const MusicNames& names);

// Puts the music back to its state at program start: on, piece 0 next, no frame counted.
// RunRailway calls it on entry; tests call it between cases.
void ResetBackgroundMusic();
