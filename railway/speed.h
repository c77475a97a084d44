// The trains' speed: faster and slower keys polled every sixth frame, the second stick every
// frame; the running-train sound follows the speed in the split view.
#pragma once

#include <cstdint>

struct Train;
struct SoundSet;
struct RailCamera;

void SpeedUpTrain(Train& train, const SoundSet& sounds, int32_t cameraMode);
void SlowDownTrain(Train& train, const SoundSet& sounds, int32_t cameraMode);
void PollSpeedUpKey(Train* trains, const SoundSet& sounds, int32_t cameraMode);
void PollSlowDownKey(Train* trains, const SoundSet& sounds, int32_t cameraMode);
void PollSpeedStick(Train* trains, const SoundSet& sounds, RailCamera& camera,
                    int32_t cameraMode);
