// Trains and their cars: the records, the car models and the start-up that places the trains.
#pragma once

#include <array>
#include <cstdint>

#include "gamelib.h"

struct TrackSlot;
struct SoundSet;
struct LevelCrossing;
struct RailCamera;

struct TrainCar {
  int32_t Model = -1;       // duplicate of a car model; -1: the place holds no car
  float CurveAngle = 0.0f;  // degrees, on the current curve's circle; set entering a curve state
  float Heading = 0.0f;     // degrees from +x towards +z: 0 +x, 90 +z, 180 -x, 270 -z
  float Speed = 1.0f;       // units per frame, 0 to 3
  float TurnRate = 0.2864788770675659f;  // degrees per frame on a curve of radius 200
  int32_t State = 0;        // a DirectionState
  float RideHeight = 0.0f;  // y on straights
};

constexpr int32_t CarPlaces = 7;
constexpr int32_t TrainCount = 4;

// Owns its seven car places; place 0 is the locomotive. Never copied.
struct Train {
  Train();   // allocates Cars; their fields get no values here
  ~Train();  // frees Cars
  Train(const Train&) = delete;
  Train& operator=(const Train&) = delete;
  TrainCar* Cars;
};

using CarModels = std::array<int32_t, 8>;  // ef65, kasha1-3, ed75, kasha4-5, dd51

// Allocates and loads the eight car models.
CarModels* LoadCarModels();
// Makes the four trains and fills them, train 0 first; the caller owns the array (delete[]).
Train* BuildTrains(const CarModels& models, const TrackSlot* layout, const SoundSet& sounds,
                   const RailCamera& camera, LevelCrossing& crossing);
