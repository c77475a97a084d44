// Structural check of an MP3 stream before it reaches the decoder: the decoder happily plays
// half a file, a WAV or random bytes that happen to sync, and the library's contract is that a
// truncated or non-MP3 file fails to load.
#include <cstring>

#include "audio_decode.h"

namespace gamelib {

namespace {

struct FrameHeader {
  int version = 0;         // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (the header's own numbering)
  int sampleRate = 0;      // Hz
  int channelMode = 0;     // 3 mono
  bool crc = false;        // a 16-bit CRC follows the header
  std::size_t length = 0;  // bytes, header included
};

// Layer III bitrates in kbit/s by bitrate index; index 0 (free format) and 15 are refused:
// a free-format frame gives no length to chain on.
constexpr int kBitratesMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitratesMpeg2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kRatesMpeg1[3] = {44100, 48000, 32000};

bool ParseHeader(const uint8_t* p, FrameHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer != 1 || rateIndex == 3) return false;  // reserved / not Layer III
  const int kbps = version == 3 ? kBitratesMpeg1[bitrateIndex] : kBitratesMpeg2[bitrateIndex];
  if (kbps == 0) return false;
  int rate = kRatesMpeg1[rateIndex];
  if (version == 2) rate /= 2;
  if (version == 0) rate /= 4;
  const std::size_t padding = (p[2] >> 1) & 1;
  // Layer III: 1152 samples a frame for MPEG-1, 576 for MPEG-2 and 2.5 (bits / 8 bytes).
  const std::size_t perFrame = version == 3 ? 144000 : 72000;
  h.version = version;
  h.sampleRate = rate;
  h.channelMode = p[3] >> 6;
  h.crc = (p[1] & 1) == 0;
  h.length = perFrame * static_cast<std::size_t>(kbps) / static_cast<std::size_t>(rate) + padding;
  return true;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.sampleRate == b.sampleRate;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The frame count a leading Xing/Info frame promises (audio frames after it), or -1.
long XingFrameCount(const uint8_t* frame, const FrameHeader& h) {
  const bool mono = h.channelMode == 3;
  const std::size_t sideInfo = h.version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::size_t at = 4 + (h.crc ? 2 : 0) + sideInfo;
  if (at + 12 > h.length) return -1;
  const uint8_t* tag = frame + at;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return -1;
  if ((ReadBigEndian32(tag + 4) & 1) == 0) return -1;  // no frame count given
  return static_cast<long>(ReadBigEndian32(tag + 8));
}

// Tags and padding that may follow the last frame.
bool IsTrailer(const uint8_t* p, std::size_t left) {
  if (left >= 3 && std::memcmp(p, "TAG", 3) == 0) return true;
  if (left >= 8 && std::memcmp(p, "APETAGEX", 8) == 0) return true;
  if (left >= 11 && std::memcmp(p, "LYRICSBEGIN", 11) == 0) return true;
  for (std::size_t i = 0; i < left; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

bool FindMp3Stream(const uint8_t* data, std::size_t size, std::size_t& begin, std::size_t& end) {
  if (data == nullptr) return false;
  std::size_t pos = 0;
  // ID3v2 tags: "ID3", version, flags, a 28-bit size in four 7-bit bytes (a footer adds 10).
  while (size - pos >= 10 && std::memcmp(data + pos, "ID3", 3) == 0) {
    const uint8_t* t = data + pos;
    if ((t[6] | t[7] | t[8] | t[9]) & 0x80) return false;
    const std::size_t body =
        (std::size_t{t[6]} << 21) | (std::size_t{t[7]} << 14) | (std::size_t{t[8]} << 7) | t[9];
    const std::size_t total = 10 + body + ((t[5] & 0x10) ? 10 : 0);
    if (total > size - pos) return false;
    pos += total;
  }
  // The stream must begin right here: leading junk is how non-MP3 data looks.
  FrameHeader first;
  if (size - pos < 4 || !ParseHeader(data + pos, first)) return false;
  if (first.length > size - pos) return false;
  const std::size_t streamBegin = pos;
  long promised = XingFrameCount(data + pos, first);
  long audioFrames = promised >= 0 ? 0 : 1;  // a Xing/Info frame carries no audio
  pos += first.length;

  while (pos < size) {
    const std::size_t left = size - pos;
    FrameHeader h;
    if (left >= 4 && ParseHeader(data + pos, h) && SameStream(first, h)) {
      if (h.length > left) return false;  // the last frame is cut off
      pos += h.length;
      ++audioFrames;
      continue;
    }
    if (IsTrailer(data + pos, left)) break;
    if (left < 4) return false;  // a frame header cut off after its first bytes
    // Junk between frames: skip to the next header of the same stream, as decoders do; junk
    // to the end of the data ends the stream there.
    std::size_t next = pos + 1;
    while (next + 4 <= size && !(ParseHeader(data + next, h) && SameStream(first, h))) ++next;
    if (next + 4 > size) break;
    pos = next;
  }
  if (audioFrames == 0 || (promised >= 0 && audioFrames < promised)) return false;
  begin = streamBegin;
  end = pos;
  return true;
}

}  // namespace gamelib
