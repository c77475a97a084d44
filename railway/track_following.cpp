// Track following. (Placeholder.)
#include "track_following.h"

void AdvanceTrain(Train&, const TrackSlot*, const SoundSet&, int32_t, LevelCrossing&) {}
void MoveOnStraight(TrainCar&, TrackSlot) {}
void MoveOnCurve(TrainCar&, TrackSlot) {}
