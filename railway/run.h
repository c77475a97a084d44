// The program's entry function and what one frame draws; the sound set the run owns.
#pragma once

#include <cstdint>

#include "gamelib.h"

struct TrackSlot;
struct Train;
struct LevelCrossing;

// The three effect sounds, loaded once at start-up with three play buffers and volume 40.
// A handle is -1 when its file failed to load.
struct SoundSet {
  int32_t TrainSound = -1;     // the running train, heard only in the split view
  int32_t BellNearSound = -1;  // the crossing bell while the camera stands beside the crossing
  int32_t BellFarSound = -1;   // the crossing bell in the other three views
};

// Draws one view: ground, the filled slots in slot order, every car, the level crossing (one
// step of it) and the two tunnels, with the camera, draw area and projection centre in force.
void DrawScene(int32_t groundModel, const TrackSlot* layout, const Train* trains,
               LevelCrossing& crossing, const int32_t* tunnelModels);

// RunRailway itself is declared in gamelib.h: the platform's start-up calls it.
