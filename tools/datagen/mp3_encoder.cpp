// libmp3lame wrapper. Everything that could vary between runs is fixed: CBR, a set quality,
// no tags but the encoder's own Info frame, which holds no time or random data, so the same
// samples always give the same bytes.

#include "mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datagen {

std::vector<uint8_t> EncodeMp3(const std::vector<float>& samples, int32_t rate, int32_t kbps) {
  lame_t lame = lame_init();
  if (!lame) return {};
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 5);
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_write_id3tag_automatic(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  std::vector<short> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    float v = std::clamp(samples[i], -1.0f, 1.0f);
    pcm[i] = static_cast<short>(std::lround(v * 32767.0f));
  }
  // The worst case the library documents: 1.25 * samples + 7200 bytes.
  std::vector<uint8_t> out(pcm.size() + pcm.size() / 4 + 7200 + 16384);
  size_t used = 0;
  const size_t chunk = 1 << 16;
  for (size_t at = 0; at < pcm.size(); at += chunk) {
    int n = static_cast<int>(std::min(chunk, pcm.size() - at));
    int written = lame_encode_buffer(lame, pcm.data() + at, pcm.data() + at, n, out.data() + used,
                                     static_cast<int>(out.size() - used));
    if (written < 0) {
      lame_close(lame);
      return {};
    }
    used += static_cast<size_t>(written);
  }
  int flushed = lame_encode_flush(lame, out.data() + used, static_cast<int>(out.size() - used));
  if (flushed < 0) {
    lame_close(lame);
    return {};
  }
  used += static_cast<size_t>(flushed);
  out.resize(used);
  // The first frame was written as a placeholder; now that the lengths are known, put the
  // finished Info/LAME tag (delay, padding, frame count) in its place.
  uint8_t tag[4096];
  size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
  lame_close(lame);
  return out;
}

}  // namespace datagen
