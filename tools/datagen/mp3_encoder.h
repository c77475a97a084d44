// MP3 encoding of the generated sounds with libmp3lame: constant bit rate, no ID3 tag, and the
// encoder's Info/LAME tag in the first frame so that decoders drop the encoder's delay and
// padding and give back exactly the samples encoded (the train's loop depends on it).

#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

// Mono samples in -1..1 at `rate`; `kbps` a standard MP3 bit rate. Empty on failure.
std::vector<uint8_t> EncodeMp3(const std::vector<float>& samples, int32_t rate, int32_t kbps);

}  // namespace datagen
