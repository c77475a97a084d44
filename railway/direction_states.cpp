// Direction states. (Placeholder.)
#include "direction_states.h"

void UpdateDirectionState(TrainCar&, TrackSlot, const SoundSet&, int32_t, LevelCrossing&) {}
void EnterDirectionState(TrainCar&, TrackSlot, const SoundSet&, int32_t, LevelCrossing&) {}
