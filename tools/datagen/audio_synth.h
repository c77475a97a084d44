// Sound synthesis building blocks and the three effect sounds: the running train's loop and
// the crossing bell, near and far. Samples are mono floats in -1..1 at kSampleRate.

#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace datagen {

using Samples = std::vector<float>;

// A small fixed-seed generator: the same seed gives the same sounds on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint32_t Next();
  double Uniform();  // 0..1
  double Signed();   // -1..1
 private:
  uint64_t state_;
};

// Two-pole resonant filters (the usual biquad forms); run sample by sample.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad LowPass(double hz, double q);
  static Biquad HighPass(double hz, double q);
  static Biquad BandPass(double hz, double q);
  double Run(double x);
};

// sin(2 pi turns) from a table with linear interpolation (error about 3e-7): the synthesis
// calls it hundreds of millions of times.
struct SineTable {
  SineTable();
  double v[4097];
};
extern const SineTable kSineTable;
inline double Sine(double turns) {
  double x = (turns - std::floor(turns)) * 4096.0;
  int i = static_cast<int>(x);
  double f = x - i;
  i &= 4095;  // turns a hair below a whole number can round up to the table's end
  return kSineTable.v[i] + (kSineTable.v[i + 1] - kSineTable.v[i]) * f;
}

// Scales so the loudest sample is `peak`.
void Normalise(Samples& s, double peak);

Samples TrainLoop();              // kTrainLoopSamples long, seamless when repeated
Samples CrossingBell(bool near);  // kBellSamples long; near: bright and loud, far: dull, quiet

}  // namespace datagen
