// Background music. (Placeholder.)
#include "music.h"

void BuildMusicNames(MusicNames& names) {
  for (auto& n : names.Names) n[0] = 0;
}
void UpdateBackgroundMusic(const MusicNames&) {}
