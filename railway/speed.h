// The trains' speed: faster and slower keys polled every sixth frame, the second stick every
// frame; the running-train sound follows the speed in the split view.
#pragma once

#include <cstdint>

struct Train;
struct SoundSet;
struct RailCamera;

// One step of 0.1 units per frame for every car place of one train, clamped to 0..3, with the
// curve turn rate recomputed; in the split view the train sound starts (faster, when silent)
// or stops (slower, when the locomotive stands).
void SpeedUpTrain(Train& train, const SoundSet& sounds, int32_t cameraMode);
void SlowDownTrain(Train& train, const SoundSet& sounds, int32_t cameraMode);
// The frame loop's three controls, once per frame each, in this order; `trains` is the array
// of all four trains and `cameraMode` the Mode this frame's camera input has left.
void PollSpeedUpKey(Train* trains, const SoundSet& sounds, int32_t cameraMode);
void PollSlowDownKey(Train* trains, const SoundSet& sounds, int32_t cameraMode);
void PollSpeedStick(Train* trains, const SoundSet& sounds, RailCamera& camera, int32_t cameraMode);

// The angular speed on a curve of radius 200 for a speed, in degrees per frame.
float TurnRateFor(float speed);

// Puts both key polls back to their state at program start (so the next call reads the keys).
// RunRailway calls it on entry; tests call it between cases.
void ResetSpeedPolls();
