// Train speed control: all cars of all trains always share one speed, changed in steps of the
// 32-bit float 0.1 between 0 and 3; the key polls act in the first frame and every sixth after.
#include "speed.h"

#include "angles.h"
#include "cameras.h"
#include "gamelib.h"
#include "run.h"
#include "trains.h"

namespace {

constexpr float SpeedStep = 0.1f;
constexpr float TopSpeed = 3.0f;
constexpr int32_t KeyPollPeriod = 6;  // frames
constexpr int32_t FasterBit = 0x20;   // Z, joypad button 2
constexpr int32_t SlowerBit = 0x40;   // X, joypad button 3
constexpr float StickHeightStep = 10.0f;
constexpr float LowestLoweredHeight = 100.0f;  // only a height above this is lowered

// Frames since the start, counted modulo the polling period (so they never overflow): a poll
// reads its key when its count is 0, i.e. in frames 1, 7, 13, ...
struct SpeedPolls {
  int32_t SpeedUpFrameCount = 0;
  int32_t SlowDownFrameCount = 0;
};

SpeedPolls polls;

// Advances a poll's count and tells whether this frame is one of its polling frames.
bool IsPollingFrame(int32_t& count) {
  const int32_t n = count;
  count = (n + 1) % KeyPollPeriod;
  return n == 0;
}

void StepAllTrains(Train* trains, const SoundSet& sounds, int32_t cameraMode,
                   void (*step)(Train&, const SoundSet&, int32_t)) {
  for (int32_t t = 0; t < TrainCount; ++t) step(trains[t], sounds, cameraMode);
}

void PollKey(int32_t& count, int32_t bit, Train* trains, const SoundSet& sounds, int32_t cameraMode,
             void (*step)(Train&, const SoundSet&, int32_t)) {
  if (!IsPollingFrame(count)) return;
  if ((ReadPadBits(PadKeyboardAndFirstJoypad) & bit) == 0) return;
  StepAllTrains(trains, sounds, cameraMode, step);
}

}  // namespace

// Left to right, as the speed is stored: 1.0 gives 0.28647888, 3.0 gives 0.8594367.
float TurnRateFor(float speed) { return speed * 360.0f / 200.0f * 0.5f / Pi; }

void SpeedUpTrain(Train& train, const SoundSet& sounds, int32_t cameraMode) {
  for (int32_t c = 0; c < CarPlaces; ++c) {
    TrainCar& car = train.Cars[c];
    car.Speed = car.Speed + SpeedStep;
    if (car.Speed > TopSpeed) car.Speed = TopSpeed;
    car.TurnRate = TurnRateFor(car.Speed);
  }
  // Only a silent sound is started: a playing loop is not restarted by every step.
  if (cameraMode == OnBoardSplit && IsSoundPlaying(sounds.TrainSound) == 0) {
    StartSound(sounds.TrainSound, 3, 1);
  }
}

void SlowDownTrain(Train& train, const SoundSet& sounds, int32_t cameraMode) {
  for (int32_t c = 0; c < CarPlaces; ++c) {
    TrainCar& car = train.Cars[c];
    car.Speed = car.Speed - SpeedStep;
    if (car.Speed < 0.0f) car.Speed = 0.0f;
    car.TurnRate = TurnRateFor(car.Speed);
  }
  if (cameraMode == OnBoardSplit && train.Cars[0].Speed == 0.0f) HaltSound(sounds.TrainSound);
}

void PollSpeedUpKey(Train* trains, const SoundSet& sounds, int32_t cameraMode) {
  PollKey(polls.SpeedUpFrameCount, FasterBit, trains, sounds, cameraMode, SpeedUpTrain);
}

void PollSlowDownKey(Train* trains, const SoundSet& sounds, int32_t cameraMode) {
  PollKey(polls.SlowDownFrameCount, SlowerBit, trains, sounds, cameraMode, SlowDownTrain);
}

void PollSpeedStick(Train* trains, const SoundSet& sounds, RailCamera& camera, int32_t cameraMode) {
  int32_t x = 0;
  int32_t y = 0;
  ReadSecondStick(&x, &y, 1);
  if (x < 0) StepAllTrains(trains, sounds, cameraMode, SlowDownTrain);
  if (x > 0) StepAllTrains(trains, sounds, cameraMode, SpeedUpTrain);
  if (cameraMode == BirdsEye && y > 0) camera.Height = camera.Height + StickHeightStep;
  if (cameraMode == BirdsEye && y < 0 && camera.Height > LowestLoweredHeight) {
    camera.Height = camera.Height - StickHeightStep;
  }
}

void ResetSpeedPolls() { polls = SpeedPolls{}; }
