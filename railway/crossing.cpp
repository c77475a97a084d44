// The level crossing. (Placeholder.)
#include "crossing.h"

LevelCrossing::LevelCrossing()
    : Model(-1), AttachIndex{-1, -1, -1}, AnimLength(-1.0f), PlayTime(0.0f), PrevAnim(0),
      CurAnim(0), Active(false), StepCount(0) {}
void SwitchCrossingAnimation(LevelCrossing&, int32_t) {}
void StartCrossing(LevelCrossing&) {}
void StepAndDrawCrossing(LevelCrossing&) {}
