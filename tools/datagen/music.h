// The six background music pieces: each a small arrangement (lead, chords, bass, drums) in its
// own key, tempo, metre and set of instruments, composed by fixed rules from a fixed seed.

#pragma once

#include <cstdint>

#include "audio_synth.h"

namespace datagen {

Samples MusicPiece(int32_t index);  // 0..5; PieceSamples(kPieces[index]) long

}  // namespace datagen
