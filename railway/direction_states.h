// The twelve direction states of a car and the table that changes them by the piece under it.
#pragma once

#include <cstdint>

#include "layout.h"

struct TrainCar;
struct SoundSet;
struct LevelCrossing;

enum DirectionState : int32_t {
  RunPlusX = 0,
  RunMinusX = 1,
  RunPlusZ = 2,
  RunMinusZ = 3,
  Arc270To360Rising = 4,
  Arc270To360Falling = 5,
  Arc0To90Rising = 6,
  Arc0To90Falling = 7,
  Arc90To180Falling = 8,
  Arc90To180Rising = 9,
  Arc180To270Falling = 10,
  Arc180To270Rising = 11,
};

void UpdateDirectionState(TrainCar& car, TrackSlot slot, const SoundSet& sounds,
                          int32_t cameraMode, LevelCrossing& crossing);
void EnterDirectionState(TrainCar& car, TrackSlot slot, const SoundSet& sounds,
                         int32_t cameraMode, LevelCrossing& crossing);
