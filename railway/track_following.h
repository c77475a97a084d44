// Moving the cars: find the piece under each car, update its state, follow the piece.
#pragma once

#include <cstdint>

#include "layout.h"

struct Train;
struct TrainCar;
struct SoundSet;
struct LevelCrossing;

void AdvanceTrain(Train& train, const TrackSlot* layout, const SoundSet& sounds,
                  int32_t cameraMode, LevelCrossing& crossing);
void MoveOnStraight(TrainCar& car, TrackSlot piece);
void MoveOnCurve(TrainCar& car, TrackSlot piece);
