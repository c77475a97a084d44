// Lengths of every generated sound, in samples at kSampleRate, and the plan of the six music
// pieces. Header-only so the data tests can check decoded lengths against it.

#pragma once

#include <cstdint>

namespace datagen {

inline constexpr int32_t kSampleRate = 44100;  // mono; what the mixer opens, so no resampling

// The running train: two rail joints' worth of wheel beats; loops exactly.
inline constexpr int64_t kTrainLoopSamples = 4 * kSampleRate;
// Each bell lasts the crossing's lowered phase: 700 steps at 60 a second.
inline constexpr int64_t kBellSamples = 700LL * kSampleRate / 60;

struct PiecePlan {
  const char* file;
  int32_t bpm;  // divides 60 * kSampleRate, so every beat is a whole number of samples
  int32_t beatsPerBar;
  int32_t bars;         // two bars of introduction, then phrases of eight
  int32_t endingBeats;  // the last chord ringing out
};

inline constexpr PiecePlan kPieces[6] = {
    {"m0.mp3", 120, 4, 26, 4},  // C major, bright square lead over bass and drums
    {"m1.mp3", 90, 4, 18, 4},   // A minor, electric piano and pad, brushes
    {"m2.mp3", 140, 4, 26, 4},  // F major, plucked arpeggios and organ, driving beat
    {"m3.mp3", 150, 3, 34, 6},  // D major waltz, music box over strings
    {"m4.mp3", 105, 4, 18, 4},  // E minor, saw lead and square bass, syncopated drums
    {"m5.mp3", 80, 4, 18, 4},   // G major ballad, flute over piano chords
};

constexpr int64_t SamplesPerBeat(const PiecePlan& p) { return 60LL * kSampleRate / p.bpm; }
constexpr int64_t PieceSamples(const PiecePlan& p) {
  return static_cast<int64_t>(p.bars * p.beatsPerBar + p.endingBeats) * SamplesPerBeat(p);
}

}  // namespace datagen
