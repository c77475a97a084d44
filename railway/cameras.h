// The camera record, the four view modes and their controls.
#pragma once

#include <cstdint>

#include "gamelib.h"

struct SoundSet;

enum CameraMode : int32_t {
  FixedView = 0,     // turns on its spot at (0, 17, -15)
  CrossingView = 1,  // turns on its spot at (400, 10, 370), beside the crossing
  OnBoardSplit = 2,  // split screen riding the locomotives of trains 0 and 1
  BirdsEye = 3,      // high above the layout, moved in x and z, raised and lowered
};

struct RailCamera {
  int32_t Mode;                      // a CameraMode
  const char16_t* ModeNames[4];      // the text written on screen for each mode
  float Height;                      // y of the bird's-eye camera
  float TurnAngle;                   // degrees, both fixed views; never wrapped
  float PosX;                        // -800 .. 900
  float PosZ;                        // -300 .. 1200
};

void InitCameraAndKeys(RailCamera& camera);
void PlaceCamera(const RailCamera& camera);
void AimOnBoardCamera(int32_t model, float heading);
void HandleCameraInput(RailCamera& camera, const SoundSet& sounds);
