// Reading what SDL's disk audio driver wrote for the end-to-end tests: the program's mix as raw
// samples, 16-bit signed native order, two channels interleaved, 44100 frames a second (the
// format the library's mixer opens). The file grows at about the pace a sound card would play
// it, so a frame's position in the file is its time since the mixer opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

inline constexpr size_t MsToFrames(int ms) { return static_cast<size_t>(ms) * kAudioRate / 1000; }

// The frames written so far (file size / 4); 0 when there is no file yet.
size_t AudioFramesWritten(const std::string& path);
// Frames [from, from + count) of the file, interleaved; fewer when the file is shorter.
std::vector<int16_t> ReadAudio(const std::string& path, size_t from = 0,
                               size_t count = static_cast<size_t>(-1));
// Waits up to timeoutMs until the file holds at least `frames` frames.
bool WaitForAudioFrames(const std::string& path, size_t frames, int timeoutMs);

// Root mean square of frames [begin, end) over both channels, on the 16-bit scale.
double Rms(const std::vector<int16_t>& interleaved, size_t begin, size_t end);
// The largest absolute sample of frames [begin, end).
int Peak(const std::vector<int16_t>& interleaved, size_t begin, size_t end);

// A stretch of sound between silences, in frames.
struct Stretch {
  size_t begin = 0;
  size_t end = 0;
};
// The stretches of frames whose samples reach above `floor`, split wherever at least
// `minSilence` frames in a row stay at or below it.
std::vector<Stretch> SoundStretches(const std::vector<int16_t>& interleaved, size_t minSilence,
                                    int floor = 0);

// Both channels averaged, as floats: what correlation works on.
std::vector<float> Mono(const std::vector<int16_t>& interleaved);
// The highest normalised correlation (-1..1) of `a` [aBegin, aBegin + length) with `b`
// [bBegin + lag, ...) over lag in [-maxLag, maxLag]; lags reaching outside `b` are skipped.
// `lagOut`, when given, receives the best lag.
double BestCorrelation(const std::vector<float>& a, size_t aBegin, const std::vector<float>& b,
                       size_t bBegin, size_t length, int maxLag, int* lagOut = nullptr);

}  // namespace e2e
