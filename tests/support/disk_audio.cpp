// Reading what SDL's disk audio driver wrote, for the end-to-end tests.
#include "disk_audio.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace e2e {

namespace {
constexpr size_t kFrameBytes = sizeof(int16_t) * kAudioChannels;
}

size_t AudioFramesWritten(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  // Division drops a frame that is only partly written: with 4-byte frames, a 10-byte file counts
  // as 2.
  return static_cast<size_t>(st.st_size) / kFrameBytes;
}

std::vector<int16_t> ReadAudio(const std::string& path, size_t from, size_t count) {
  std::vector<int16_t> out;
  const size_t have = AudioFramesWritten(path);
  if (from >= have) return out;
  // The return above keeps have - from from wrapping below zero. Clipping against that difference,
  // instead of adding from + count, lets the default count of the largest size_t mean "to the
  // end".
  count = std::min(count, have - from);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  if (std::fseek(f, static_cast<long>(from * kFrameBytes), SEEK_SET) == 0) {
    out.resize(count * kAudioChannels);
    const size_t got = std::fread(out.data(), kFrameBytes, count, f);
    // fread counts whole frames, so a short read trims the zero-filled tail that was never read.
    out.resize(got * kAudioChannels);
  }
  std::fclose(f);
  return out;
}

bool WaitForAudioFrames(const std::string& path, size_t frames, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The size is tested before the deadline, so a timeout of 0 still gets one look at the file.
  while (AudioFramesWritten(path) < frames) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double Rms(const std::vector<int16_t>& interleaved, size_t begin, size_t end) {
  end = std::min(end, interleaved.size() / kAudioChannels);
  // An empty range, or one starting past the last frame, would otherwise divide by zero below.
  if (begin >= end) return 0.0;
  double sum = 0;
  for (size_t i = begin * kAudioChannels; i < end * kAudioChannels; ++i) {
    sum += static_cast<double>(interleaved[i]) * interleaved[i];
  }
  return std::sqrt(sum / static_cast<double>((end - begin) * kAudioChannels));
}

int Peak(const std::vector<int16_t>& interleaved, size_t begin, size_t end) {
  end = std::min(end, interleaved.size() / kAudioChannels);
  int peak = 0;
  for (size_t i = begin * kAudioChannels; i < end * kAudioChannels; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(interleaved[i])));
  }
  return peak;
}

std::vector<Stretch> SoundStretches(const std::vector<int16_t>& interleaved, size_t minSilence,
                                    int floor) {
  std::vector<Stretch> out;
  const size_t frames = interleaved.size() / kAudioChannels;
  bool inSound = false;
  size_t quietRun = 0;
  for (size_t f = 0; f < frames; ++f) {
    bool loud = false;
    for (int c = 0; c < kAudioChannels; ++c) {
      loud = loud || std::abs(static_cast<int>(interleaved[f * kAudioChannels + c])) > floor;
    }
    if (loud) {
      if (!inSound) {
        out.push_back({f, f + 1});
        inSound = true;
      }
      // The end moves only on loud frames, so trailing quiet is left out. With minSilence 3, loud
      // frames 0, 1 and 4 make one stretch {0, 5}; loud frames 0, 1 and 5 make {0, 2} and {5, 6}.
      out.back().end = f + 1;
      quietRun = 0;
    } else if (inSound && ++quietRun >= minSilence) {
      inSound = false;
    }
  }
  return out;
}

std::vector<float> Mono(const std::vector<int16_t>& interleaved) {
  std::vector<float> out(interleaved.size() / kAudioChannels);
  for (size_t f = 0; f < out.size(); ++f) {
    float sum = 0;
    for (int c = 0; c < kAudioChannels; ++c) sum += interleaved[f * kAudioChannels + c];
    out[f] = sum / kAudioChannels;
  }
  return out;
}

double BestCorrelation(const std::vector<float>& a, size_t aBegin, const std::vector<float>& b,
                       size_t bBegin, size_t length, int maxLag, int* lagOut) {
  // This return leaves lagOut unwritten. When the window fits but every lag is skipped, the result
  // is -1 with lag 0.
  if (aBegin + length > a.size()) return 0.0;
  double aa = 0;
  for (size_t i = 0; i < length; ++i) aa += static_cast<double>(a[aBegin + i]) * a[aBegin + i];
  double best = -1.0;
  int bestLag = 0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    // Signed, so that a lag reaching before the start of b shows as negative and is skipped before
    // the cast to size_t.
    const long start = static_cast<long>(bBegin) + lag;
    if (start < 0 || static_cast<size_t>(start) + length > b.size()) continue;
    const float* pb = b.data() + start;
    const float* pa = a.data() + aBegin;
    double ab = 0, bb = 0;
    for (size_t i = 0; i < length; ++i) {
      ab += static_cast<double>(pa[i]) * pb[i];
      bb += static_cast<double>(pb[i]) * pb[i];
    }
    // A silent window has no energy to normalise by, and the division would be by zero.
    if (aa <= 0 || bb <= 0) continue;
    const double r = ab / std::sqrt(aa * bb);
    // Strictly greater, so among equal peaks the lowest lag wins.
    if (r > best) {
      best = r;
      bestLag = lag;
    }
  }
  if (lagOut) *lagOut = bestLag;
  return best;
}

}  // namespace e2e
