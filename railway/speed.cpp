// Train speed control. (Placeholder.)
#include "speed.h"

void SpeedUpTrain(Train&, const SoundSet&, int32_t) {}
void SlowDownTrain(Train&, const SoundSet&, int32_t) {}
void PollSpeedUpKey(Train*, const SoundSet&, int32_t) {}
void PollSlowDownKey(Train*, const SoundSet&, int32_t) {}
void PollSpeedStick(Train*, const SoundSet&, RailCamera&, int32_t) {}
