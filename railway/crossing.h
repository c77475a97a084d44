// The level crossing: one animated model at (400, 0, 400) counting its own steps.
#pragma once

#include <cstdint>

struct LevelCrossing {
  LevelCrossing();  // loads and places the model, attaches animation 0
  int32_t Model;
  int32_t AttachIndex[3];  // attachment of animation 0, 1, 2 when last attached
  float AnimLength;        // length of the current animation; -1 without an attachment
  float PlayTime;
  int32_t PrevAnim;
  int32_t CurAnim;  // 0 at rest, 1 from a start, 2 from step 700
  bool Active;
  int32_t StepCount;  // steps since the last start
};

void SwitchCrossingAnimation(LevelCrossing& crossing, int32_t animation);
void StartCrossing(LevelCrossing& crossing);
void StepAndDrawCrossing(LevelCrossing& crossing);  // one step: advance, draw, count
