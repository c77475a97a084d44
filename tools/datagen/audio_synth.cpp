// The train and bell sounds. The train loop is built to repeat exactly: every steady part is
// noise filtered round the loop (filtered for a lap first, so the filter's state at the end
// meets its start), every tone has a whole number of cycles in the loop, and every wheel beat
// that runs past the end wraps to the start.

#include "audio_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound_plan.h"

namespace datagen {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

uint32_t Random::Next() {
  // xorshift64*
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
}
double Random::Uniform() { return Next() / 4294967296.0; }
double Random::Signed() { return Uniform() * 2.0 - 1.0; }

namespace {
Biquad Make(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}
}  // namespace

Biquad Biquad::LowPass(double hz, double q) {
  double w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}
Biquad Biquad::HighPass(double hz, double q) {
  double w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}
Biquad Biquad::BandPass(double hz, double q) {
  double w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Make(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}
double Biquad::Run(double x) {
  double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

SineTable::SineTable() {
  for (int i = 0; i <= 4096; ++i) v[i] = std::sin(kTwoPi * i / 4096.0);
}
const SineTable kSineTable;

void Normalise(Samples& s, double peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::fabs(v));
  if (top <= 0) return;
  float k = static_cast<float>(peak / top);
  for (float& v : s) v *= k;
}

namespace {

// White noise of length n through `filter`, periodic in n: the filter runs one lap to settle,
// and the second lap is kept.
Samples LoopedNoise(size_t n, Biquad filter, Biquad second, uint64_t seed) {
  Random r(seed);
  std::vector<double> white(n);
  for (double& w : white) w = r.Signed();
  Samples out(n);
  for (int lap = 0; lap < 2; ++lap) {
    for (size_t i = 0; i < n; ++i) {
      double y = second.Run(filter.Run(white[i]));
      if (lap == 1) out[i] = static_cast<float>(y);
    }
  }
  return out;
}

// Adds one wheel beat at sample `at`: a sharp knock off the rail joint and the thud of the
// wheel dropping and rising, wrapping past the end of the loop.
void WheelBeat(Samples& s, int64_t at, double level, Random& r) {
  const int64_t n = static_cast<int64_t>(s.size());
  const int64_t length = kSampleRate / 4;
  Biquad knock = Biquad::BandPass(1900.0 + 300.0 * r.Signed(), 1.4);
  Biquad body = Biquad::BandPass(650.0, 1.0);
  double thud = 62.0 + 6.0 * r.Signed();
  for (int64_t i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    double noise = r.Signed();
    double v = knock.Run(noise) * std::exp(-t / 0.012) * 1.4 +
               body.Run(noise) * std::exp(-t / 0.030) * 0.8 +
               Sine(thud * t) * std::exp(-t / 0.045) * 0.9;
    // A few samples' rise, so no beat starts with a step.
    double attack = std::min(1.0, t / 0.0015);
    s[static_cast<size_t>((at + i) % n)] += static_cast<float>(v * level * attack);
  }
}

}  // namespace

Samples TrainLoop() {
  const size_t n = static_cast<size_t>(kTrainLoopSamples);
  const double seconds = static_cast<double>(n) / kSampleRate;
  // Rolling rumble and the higher roar of steel on steel.
  Samples rumble = LoopedNoise(n, Biquad::LowPass(160, 0.8), Biquad::LowPass(220, 0.7), 11);
  Samples roar = LoopedNoise(n, Biquad::BandPass(700, 0.7), Biquad::LowPass(2500, 0.7), 12);
  Normalise(rumble, 1.0);
  Normalise(roar, 1.0);
  Samples s(n);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    // Motor hum: harmonics of 120 Hz, swelling once a second (both whole cycles a lap).
    double swell = 1.0 + 0.25 * Sine(t / 1.0);
    double hum = 0.5 * Sine(120 * t) + 0.3 * Sine(240 * t + 0.16) + 0.15 * Sine(360 * t + 0.32);
    s[i] = static_cast<float>(0.42 * rumble[i] + 0.12 * roar[i] + 0.07 * hum * swell);
  }
  // Two rail joints a lap; at each, the two axles of a bogie, then the next bogie's two.
  Random r(21);
  for (double joint : {0.25, 0.25 + seconds / 2}) {
    for (double offset : {0.0, 0.115, 0.60, 0.715}) {
      double level = offset < 0.3 ? 0.55 : 0.42;
      WheelBeat(s, static_cast<int64_t>((joint + offset) * kSampleRate), level, r);
    }
  }
  Normalise(s, 0.85);
  return s;
}

Samples CrossingBell(bool near) {
  const size_t n = static_cast<size_t>(kBellSamples);
  Samples s(n);
  // An electronic crossing bell: a struck, slightly inharmonic tone, about 2.8 strikes a second.
  const double period = 0.36;
  const double f0 = 760.0;
  const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.40};
  const double levels[] = {1.0, 0.45, 0.35, 0.18, 0.10};
  const double decays[] = {0.30, 0.20, 0.13, 0.08, 0.06};
  Random r(31);
  const double total = static_cast<double>(n) / kSampleRate;
  for (double strike = 0.02; strike < total - 0.45; strike += period) {
    size_t start = static_cast<size_t>(strike * kSampleRate);
    size_t length = std::min(n - start, static_cast<size_t>(0.9 * kSampleRate));
    double detune = 1.0 + 0.002 * r.Signed();
    double level[5], step[5];
    for (int k = 0; k < 5; ++k) {
      level[k] = levels[k];
      step[k] = std::exp(-1.0 / (decays[k] * kSampleRate));
    }
    for (size_t i = 0; i < length; ++i) {
      double t = static_cast<double>(i) / kSampleRate;
      double v = 0;
      for (int k = 0; k < 5; ++k) {
        double f = f0 * ratios[k] * detune;
        // Each partial twice, 1.5 Hz apart: the slow beat of a real bell.
        v += level[k] * (Sine(f * t) + 0.6 * Sine((f + 1.5) * t));
        level[k] *= step[k];
      }
      double attack = std::min(1.0, t / 0.002);
      s[start + i] += static_cast<float>(v * attack);
    }
  }
  if (!near) {
    // From afar: the highs lost on the way, a little of the surroundings' echo, much quieter.
    Biquad dull = Biquad::LowPass(900, 0.7), duller = Biquad::LowPass(1400, 0.7);
    Samples d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<float>(duller.Run(dull.Run(s[i])));
    const size_t e1 = static_cast<size_t>(0.11 * kSampleRate),
                 e2 = static_cast<size_t>(0.23 * kSampleRate);
    for (size_t i = n; i-- > 0;) {
      if (i >= e1) d[i] += 0.35f * d[i - e1];
      if (i >= e2) d[i] += 0.2f * d[i - e2];
    }
    s = d;
  }
  Normalise(s, near ? 0.85 : 0.30);
  // The last strike has died away; a short fade makes sure the end is silent.
  const size_t fade = kSampleRate / 20;
  for (size_t i = 0; i < fade; ++i)
    s[n - 1 - i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(fade));
  return s;
}

}  // namespace datagen
