// Music: a note list per piece, then each note rendered by its instrument into the mix.
// Form: two bars of introduction (accompaniment alone), then eight-bar phrases alternating A
// and B (A's tune comes back unchanged, so it is recognisable), then the tonic chord rings out.

#include "music.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "sound_plan.h"

namespace datagen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Instrument {
  Square,
  Triangle,
  Saw,
  EPiano,
  Pad,
  Pluck,
  Organ,
  MusicBox,
  Strings,
  Flute,
  Piano,
  Kick,
  Snare,
  Hat,
  Brush,
};

struct Note {
  double start;   // seconds
  double length;  // seconds held
  double midi;    // pitch; unused by drums
  double level;
  Instrument instrument;
};

double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Band-limited step correction for the saw and square oscillators.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// exp(-t / tau), stepped one sample at a time by multiplication.
struct Decay {
  explicit Decay(double tau) : k(std::exp(-1.0 / (tau * kSampleRate))) {}
  double Next() {
    double r = v;
    v *= k;
    return r;
  }
  double v = 1.0, k;
};

double Envelope(double t, double held, double attack, double decay, double sustain,
                double release) {
  double v;
  if (t < attack) {
    v = t / attack;
  } else if (t < attack + decay) {
    v = 1.0 - (1.0 - sustain) * (t - attack) / decay;
  } else {
    v = sustain;
  }
  if (t > held) {
    // From whatever level the note had reached when it was let go.
    double at = Envelope(held, held + 1.0, attack, decay, sustain, release);
    v = std::min(v, at) * std::max(0.0, 1.0 - (t - held) / release);
  }
  return v;
}

void Render(Samples& out, const Note& n, Random& r) {
  const double f = Hz(n.midi), dt = f / kSampleRate;
  // How long the note rings after it is let go (release), and for struck and plucked sounds
  // how long it rings on its own before the release begins (ring).
  double release = 0.08, ring = 0.0;
  switch (n.instrument) {
    case Instrument::Pad:
    case Instrument::Strings: release = 0.5; break;
    case Instrument::Pluck:
    case Instrument::MusicBox:
    case Instrument::EPiano:
    case Instrument::Piano:
      release = 0.3;
      ring = 0.6;
      break;
    case Instrument::Kick:
    case Instrument::Snare:
    case Instrument::Hat:
    case Instrument::Brush:
      release = 0.0;
      ring = 0.45;
      break;
    default: break;
  }
  const double held = n.length + ring;
  const size_t start = static_cast<size_t>(n.start * kSampleRate);
  const size_t count = static_cast<size_t>((held + release) * kSampleRate);
  double phase = 0.0, phase2 = r.Uniform(), triangle = 0.0;
  Biquad filter = Biquad::LowPass(2200.0, 0.9), noiseBand = Biquad::HighPass(6500, 0.7);
  Biquad snareBand = Biquad::HighPass(1200, 0.7), brushBand = Biquad::BandPass(3200, 0.8);
  Biquad breath = Biquad::BandPass(f * 2, 2.0);
  Decay d1(0.35), d2(1.1), d3(0.15), d4(0.7), p1(1.6), p2(0.9), p3(0.6), p4(0.35);
  Decay k1(0.04), k2(0.22), s1(0.12), s2(0.05), h1(n.length > 0.1 ? 0.12 : 0.035), b1(0.11);
  Decay filterSweep(0.25);
  // Karplus-Strong string: a delay line of one period filled with noise.
  std::vector<double> string;
  size_t stringAt = 0;
  if (n.instrument == Instrument::Pluck) {
    string.resize(std::max<size_t>(2, static_cast<size_t>(kSampleRate / f)));
    for (double& v : string) v = r.Signed();
  }
  for (size_t i = 0; i < count && start + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double v = 0.0;
    switch (n.instrument) {
      case Instrument::Square: {
        double sq = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                    PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
        v = 0.5 * sq * Envelope(t, held, 0.005, 0.1, 0.7, release);
        break;
      }
      case Instrument::Triangle: {
        double sq = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                    PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
        triangle = 0.9995 * triangle + 4.0 * dt * sq;  // leaky integral of the square
        v = triangle * Envelope(t, held, 0.004, 0.05, 0.9, release);
        break;
      }
      case Instrument::Saw: {
        double saw = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        // The filter opens with each note and closes as it is held.
        double sweep = filterSweep.Next();
        if (i % 64 == 0) {
          Biquad g = Biquad::LowPass(900.0 + 2600.0 * sweep, 1.6);
          g.x1 = filter.x1;
          g.x2 = filter.x2;
          g.y1 = filter.y1;
          g.y2 = filter.y2;
          filter = g;
        }
        v = 0.45 * filter.Run(saw) * Envelope(t, held, 0.01, 0.2, 0.75, release);
        break;
      }
      case Instrument::EPiano: {
        double index = 1.8 * d1.Next() + 0.25;
        v = Sine(phase + index / kTwoPi * Sine(phase)) * d2.Next() *
            Envelope(t, held, 0.003, 0.0001, 1.0, release);
        break;
      }
      case Instrument::MusicBox: {
        double index = 1.2 * d3.Next();
        v = Sine(phase + index / kTwoPi * Sine(phase * 3.5)) * d4.Next() *
            Envelope(t, held, 0.002, 0.0001, 1.0, release);
        break;
      }
      case Instrument::Pad:
      case Instrument::Strings: {
        double a = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        double b = 2.0 * phase2 - 1.0 - PolyBlep(phase2, dt * 1.004);
        double attack = n.instrument == Instrument::Pad ? 0.4 : 0.15;
        v = 0.35 * filter.Run(a + b) * Envelope(t, held, attack, 0.3, 0.85, release);
        break;
      }
      case Instrument::Pluck: {
        double& s = string[stringAt];
        double next = string[(stringAt + 1) % string.size()];
        v = s;
        s = 0.4985 * (s + next);
        stringAt = (stringAt + 1) % string.size();
        v *= Envelope(t, held, 0.001, 0.0001, 1.0, release);
        break;
      }
      case Instrument::Organ: {
        const double bars[] = {1.0, 0.7, 0.5, 0.35, 0.25, 0.2};
        const double mult[] = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0};
        for (int k = 0; k < 6; ++k) v += bars[k] * Sine(phase * mult[k]);
        v *= 0.3 * Envelope(t, held, 0.01, 0.01, 1.0, release);
        break;
      }
      case Instrument::Flute: {
        double vib = 1.0 + 0.004 * Sine(5.2 * t) * std::min(1.0, t / 0.4);
        v = (Sine(phase) + 0.18 * Sine(2 * phase) + 0.25 * breath.Run(r.Signed())) *
            Envelope(t, held, 0.06, 0.1, 0.85, release);
        phase += dt * (vib - 1.0);
        break;
      }
      case Instrument::Piano: {
        v = Sine(phase) * p1.Next() + Sine(phase * 2.0008) * p2.Next() / 2 +
            Sine(phase * 3.0036) * p3.Next() / 3 + Sine(phase * 4.0096) * p4.Next() / 4;
        v *= Envelope(t, held, 0.002, 0.0001, 1.0, release);
        break;
      }
      case Instrument::Kick: {
        double fk = 45.0 + 90.0 * k1.Next();
        phase += fk / kSampleRate - dt;  // the sweep replaces the note's own pitch
        v = Sine(phase) * k2.Next() * std::min(1.0, t / 0.001);
        break;
      }
      case Instrument::Snare:
        v = (0.8 * snareBand.Run(r.Signed()) * s1.Next() + 0.5 * Sine(190.0 * t) * s2.Next()) *
            std::min(1.0, t / 0.001);
        break;
      case Instrument::Hat: v = noiseBand.Run(r.Signed()) * h1.Next(); break;
      case Instrument::Brush:
        v = brushBand.Run(r.Signed()) * b1.Next() * std::min(1.0, t / 0.01);
        break;
    }
    phase += dt;
    if (phase >= 1.0) phase -= std::floor(phase);
    phase2 += dt * 1.004;
    if (phase2 >= 1.0) phase2 -= std::floor(phase2);
    out[start + i] += static_cast<float>(v * n.level);
  }
}

enum class ChordStyle { Sustain, Comp, Arpeggio, Waltz, Broken };
enum class BassStyle { Roots, RootFifth, Octaves, Walking, Waltz };
enum class DrumStyle { None, Rock, Brush, Drive, Light, Funk };

struct Style {
  int root;  // midi of the tonic near middle C
  bool minor;
  int progressionA[8], progressionB[8];  // scale degree of each bar's chord, 0 = tonic
  Instrument lead, chords, bass;
  ChordStyle chordStyle;
  BassStyle bassStyle;
  DrumStyle drums;
  int leadOctave;  // octaves of the tune above the chords
  double leadLevel, chordLevel, bassLevel, drumLevel;
  uint64_t seed;
};

// One row a piece: root, minor, progressions A and B, lead, chords and bass instruments,
// chord, bass and drum styles, the tune's octave, the parts' levels (lead, chords, bass,
// drums), and the tune's seed.
// clang-format off
const Style kStyles[6] = {
    {60, false, {0, 4, 5, 3, 0, 4, 3, 4}, {3, 4, 2, 5, 1, 4, 0, 4},
     Instrument::Square, Instrument::Organ, Instrument::Triangle,
     ChordStyle::Comp, BassStyle::RootFifth, DrumStyle::Rock, 1, 0.22, 0.10, 0.55, 0.45, 101},
    {57, true, {0, 5, 3, 4, 0, 5, 6, 4}, {5, 6, 0, 0, 3, 6, 2, 4},
     Instrument::EPiano, Instrument::Pad, Instrument::Triangle,
     ChordStyle::Sustain, BassStyle::Walking, DrumStyle::Brush, 1, 0.40, 0.12, 0.55, 0.35, 202},
    {53, false, {0, 3, 4, 0, 5, 3, 1, 4}, {3, 0, 3, 4, 5, 2, 1, 4},
     Instrument::Organ, Instrument::Pluck, Instrument::Saw,
     ChordStyle::Arpeggio, BassStyle::Octaves, DrumStyle::Drive, 1, 0.45, 0.30, 0.40, 0.45, 303},
    {62, false, {0, 0, 3, 4, 0, 5, 1, 4}, {3, 3, 0, 0, 1, 4, 0, 4},
     Instrument::MusicBox, Instrument::Strings, Instrument::Pluck,
     ChordStyle::Waltz, BassStyle::Waltz, DrumStyle::Light, 2, 0.45, 0.10, 0.55, 0.20, 404},
    {52, true, {0, 0, 5, 6, 0, 0, 3, 4}, {5, 6, 0, 3, 5, 6, 3, 4},
     Instrument::Saw, Instrument::EPiano, Instrument::Square,
     ChordStyle::Comp, BassStyle::Octaves, DrumStyle::Funk, 1, 0.50, 0.14, 0.30, 0.50, 505},
    {55, false, {0, 5, 3, 4, 0, 2, 3, 4}, {5, 2, 3, 0, 1, 4, 0, 4},
     Instrument::Flute, Instrument::Piano, Instrument::Piano,
     ChordStyle::Broken, BassStyle::Roots, DrumStyle::None, 1, 0.35, 0.16, 0.30, 0.0, 606},
};
// clang-format on

// Semitones above the tonic of scale degree d (any integer: octaves wrap); in a minor key the
// leading note is raised over the dominant chord, as the harmonic minor does.
int Degree(const Style& s, int d, bool overDominant) {
  static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
  int octave = static_cast<int>(std::floor(d / 7.0));
  int k = d - octave * 7;
  int semis = s.minor ? minor[k] : major[k];
  if (s.minor && overDominant && k == 6) semis += 1;
  return octave * 12 + semis;
}

// The triad on degree `chord` as semitones above the tonic (in a minor key the dominant's
// third is the raised leading note, so that chord is major).
std::vector<int> Triad(const Style& s, int chord) {
  bool dominant = chord == 4;
  return {Degree(s, chord, dominant), Degree(s, chord + 2, dominant),
          Degree(s, chord + 4, dominant)};
}

// Whether scale degree `degree` is the root, third or fifth of the triad on `chord`.
bool IsChordTone(int degree, int chord) {
  int k = ((degree - chord) % 7 + 7) % 7;
  return k == 0 || k == 2 || k == 4;
}

// The tune of one eight-bar phrase: (beat in the phrase, beats long, scale degree).
struct TuneNote {
  double beat, beats;
  int degree;
};

std::vector<TuneNote> Tune(const int* progression, int beatsPerBar, uint64_t seed) {
  Random r(seed);
  // Rhythms of one bar as onsets and lengths in beats.
  std::vector<std::vector<std::pair<double, double>>> rhythms;
  if (beatsPerBar == 3) {
    rhythms = {
        {{0, 2}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 1.5}, {1.5, 0.5}, {2, 1}}, {{0, 3}}};
  } else {
    rhythms = {{{0, 1}, {1, 1}, {2, 2}},
               {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2, 1}, {3, 1}},
               {{0, 1.5}, {1.5, 0.5}, {2, 1.5}, {3.5, 0.5}},
               {{0, 2}, {2, 1}, {3, 1}},
               {{0, 1}, {1, 0.5}, {1.5, 0.5}, {2, 1}, {3, 1}},
               {{0.5, 0.5}, {1, 1}, {2, 0.5}, {2.5, 1.5}}};
  }
  std::vector<TuneNote> tune;
  int degree = 4 + static_cast<int>(r.Next() % 3);  // start around the fifth
  std::vector<size_t> chosen(8);
  for (int bar = 0; bar < 8; ++bar) {
    // Bars 5 to 7 echo the rhythms of bars 1 to 3, as a tune's second half often does.
    chosen[bar] = bar >= 4 && bar < 7 ? chosen[bar - 4] : r.Next() % rhythms.size();
    const auto& rhythm =
        (bar == 3 || bar == 7)
            ? std::vector<std::pair<double, double>>{{0, 1}, {1, beatsPerBar - 1.0}}
            : rhythms[chosen[bar]];
    int chord = progression[bar];
    for (size_t i = 0; i < rhythm.size(); ++i) {
      auto [onset, length] = rhythm[i];
      bool strong = std::fmod(onset, beatsPerBar == 3 ? 3.0 : 2.0) == 0.0;
      bool last = i + 1 == rhythm.size();
      if (bar == 7 && last) {
        // The phrase ends on the chord's root, nearest to where the tune is.
        int target = chord;
        while (target < degree - 3) target += 7;
        while (target > degree + 3) target -= 7;
        degree = target;
      } else if (strong || last) {
        // Move to the nearest chord tone, in the direction the dice say.
        int dir = r.Next() % 2 ? 1 : -1;
        int d = degree;
        for (int step = 0; step < 4 && !IsChordTone(d, chord); ++step) d += dir;
        degree = d;
      } else {
        int step = static_cast<int>(r.Next() % 5) - 2;  // -2..2, mostly steps
        if (step == 0) step = 1;
        degree += step;
      }
      degree = std::clamp(degree, 0, 11);
      tune.push_back({bar * beatsPerBar + onset, length, degree});
    }
  }
  return tune;
}

std::vector<Note> Compose(int32_t index) {
  const PiecePlan& plan = kPieces[index];
  const Style& s = kStyles[index];
  const double beat = static_cast<double>(SamplesPerBeat(plan)) / kSampleRate;
  const int bpb = plan.beatsPerBar;
  std::vector<Note> notes;
  std::vector<TuneNote> tuneA = Tune(s.progressionA, bpb, s.seed);
  std::vector<TuneNote> tuneB = Tune(s.progressionB, bpb, s.seed + 1);
  // Registers: chords from the octave below middle C up, the tune an octave over them, the
  // bass an octave under them, so the three keep apart.
  const int chordBase = s.root >= 60 ? s.root - 12 : s.root;
  const int lead = chordBase + 12 * s.leadOctave;

  auto chordOf = [&](int bar) {
    if (bar < 2) return s.progressionA[bar % 2 ? 4 : 0];
    int phrase = (bar - 2) / 8, inPhrase = (bar - 2) % 8;
    return phrase % 2 ? s.progressionB[inPhrase] : s.progressionA[inPhrase];
  };
  for (int bar = 0; bar < plan.bars; ++bar) {
    double t0 = bar * bpb * beat;
    int chord = chordOf(bar);
    std::vector<int> triad = Triad(s, chord);
    auto chordNote = [&](double at, double len, int semis, double level) {
      notes.push_back(
          {t0 + at * beat, len * beat, static_cast<double>(chordBase + semis), level, s.chords});
    };
    switch (s.chordStyle) {
      case ChordStyle::Sustain:
        for (int n : triad) chordNote(0, bpb, n, s.chordLevel);
        break;
      case ChordStyle::Comp:
        for (int b = 0; b < bpb; ++b)
          if (b % 2 == 1)
            for (int n : triad)
              chordNote(b + (s.drums == DrumStyle::Funk ? 0.5 : 0), 0.4, n, s.chordLevel);
        break;
      case ChordStyle::Arpeggio:
        for (int k = 0; k < bpb * 2; ++k) {
          int n = triad[static_cast<size_t>(k % 3)] + (k % 6 >= 3 ? 12 : 0);
          chordNote(k * 0.5, 0.5, n, s.chordLevel);
        }
        break;
      case ChordStyle::Waltz:
        for (int n : triad) chordNote(0, bpb, n, s.chordLevel);
        break;
      case ChordStyle::Broken:
        for (int k = 0; k < bpb * 2; ++k) {
          static const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
          chordNote(k * 0.5, 1.5, triad[static_cast<size_t>(order[k])] - (k == 0 ? 12 : 0),
                    s.chordLevel);
        }
        break;
    }
    int bassRoot = chordBase - 12 + triad[0];
    auto bassNote = [&](double at, double len, int midi) {
      notes.push_back({t0 + at * beat, len * beat, static_cast<double>(midi), s.bassLevel, s.bass});
    };
    switch (s.bassStyle) {
      case BassStyle::Roots: bassNote(0, bpb - 0.2, bassRoot); break;
      case BassStyle::RootFifth:
        bassNote(0, 1.5, bassRoot);
        bassNote(2, 1.5, bassRoot + 7);
        break;
      case BassStyle::Octaves:
        for (int k = 0; k < bpb * 2; ++k) bassNote(k * 0.5, 0.4, bassRoot + (k % 2 ? 12 : 0));
        break;
      case BassStyle::Walking: {
        const int steps[4] = {0, 4, 7, 9};
        for (int k = 0; k < bpb; ++k) bassNote(k, 0.9, bassRoot + steps[k % 4]);
        break;
      }
      case BassStyle::Waltz: bassNote(0, 1.0, bassRoot); break;
    }
    if (s.chordStyle == ChordStyle::Waltz) {
      // The "pah"s of the waltz, short, on beats two and three.
      for (int b = 1; b < 3; ++b)
        for (int n : triad)
          notes.push_back({t0 + b * beat, 0.35 * beat, static_cast<double>(chordBase + 12 + n),
                           s.chordLevel * 0.8, Instrument::Pluck});
    }
    auto hit = [&](double at, Instrument d, double level, double len = 0.05) {
      notes.push_back({t0 + at * beat, len, 60.0, level * s.drumLevel, d});
    };
    bool fill = bar % 8 == 1 && bar > 2;  // the bar before each new phrase
    switch (s.drums) {
      case DrumStyle::None: break;
      case DrumStyle::Rock:
        hit(0, Instrument::Kick, 1.0);
        hit(2, Instrument::Kick, 0.9);
        hit(1, Instrument::Snare, 0.7);
        hit(3, Instrument::Snare, 0.7);
        if (fill) hit(3.5, Instrument::Snare, 0.5);
        for (int k = 0; k < 8; ++k) hit(k * 0.5, Instrument::Hat, k % 2 ? 0.25 : 0.4);
        break;
      case DrumStyle::Brush:
        hit(0, Instrument::Kick, 0.5);
        for (int k = 0; k < 4; ++k) hit(k, Instrument::Brush, k % 2 ? 0.8 : 0.4);
        break;
      case DrumStyle::Drive:
        for (int k = 0; k < 4; ++k) hit(k, Instrument::Kick, 0.9);
        hit(1, Instrument::Snare, 0.7);
        hit(3, Instrument::Snare, 0.7);
        for (int k = 0; k < 4; ++k) hit(k + 0.5, Instrument::Hat, 0.35, 0.2);
        break;
      case DrumStyle::Light:
        hit(0, Instrument::Kick, 0.6);
        hit(1, Instrument::Hat, 0.3);
        hit(2, Instrument::Hat, 0.3);
        break;
      case DrumStyle::Funk:
        hit(0, Instrument::Kick, 1.0);
        hit(1.5, Instrument::Kick, 0.7);
        hit(2.75, Instrument::Kick, 0.6);
        hit(1, Instrument::Snare, 0.8);
        hit(3, Instrument::Snare, 0.8);
        if (fill) hit(3.75, Instrument::Snare, 0.4);
        for (int k = 0; k < 16; ++k) hit(k * 0.25, Instrument::Hat, k % 4 == 2 ? 0.35 : 0.18);
        break;
    }
  }
  // The tune over the phrases.
  for (int phrase = 0; 2 + phrase * 8 < plan.bars; ++phrase) {
    const auto& tune = phrase % 2 ? tuneB : tuneA;
    const int* progression = phrase % 2 ? s.progressionB : s.progressionA;
    double p0 = (2 + phrase * 8) * bpb * beat;
    for (const TuneNote& n : tune) {
      int bar = static_cast<int>(n.beat) / bpb;
      int midi = lead + Degree(s, n.degree, progression[bar] == 4);
      notes.push_back({p0 + n.beat * beat, n.beats * beat * 0.92, static_cast<double>(midi),
                       s.leadLevel, s.lead});
    }
  }
  // The ending: the tonic chord and its root, held for the last beats.
  double end = plan.bars * bpb * beat;
  double hold = (plan.endingBeats - 1) * beat;
  for (int n : Triad(s, 0))
    notes.push_back({end, hold, static_cast<double>(chordBase + n), s.chordLevel, s.chords});
  notes.push_back({end, hold, static_cast<double>(chordBase - 12), s.bassLevel, s.bass});
  notes.push_back({end, hold, static_cast<double>(lead + 12), s.leadLevel, s.lead});
  if (s.drums != DrumStyle::None) notes.push_back({end, 0.05, 60.0, s.drumLevel, Instrument::Kick});
  return notes;
}

}  // namespace

Samples MusicPiece(int32_t index) {
  const PiecePlan& plan = kPieces[index];
  Samples out(static_cast<size_t>(PieceSamples(plan)));
  Random r(kStyles[index].seed * 7 + 3);
  for (const Note& n : Compose(index)) Render(out, n, r);
  Normalise(out, 0.8);
  // Whatever still rings at the very end is faded out over the last beat.
  size_t fade = static_cast<size_t>(SamplesPerBeat(plan));
  for (size_t i = 0; i < fade; ++i)
    out[out.size() - 1 - i] *=
        static_cast<float>(static_cast<double>(i) / static_cast<double>(fade));
  return out;
}

}  // namespace datagen
