// Trains and their cars: the eight car models and the start-up that puts the four trains in a
// row on their straights, each car a duplicate of a car model with its first direction state.
#include "trains.h"

#include <cstddef>

#include "cameras.h"
#include "direction_states.h"
#include "layout.h"

Train::Train() : Cars(new TrainCar[CarPlaces]) {}
Train::~Train() { delete[] Cars; }

namespace {

// Index order of CarModels.
constexpr const char16_t* kCarModelFiles[8] = {
    u"model/ef65.mqo", u"model/kasha1.mqo", u"model/kasha2.mqo", u"model/kasha3.mqo",
    u"model/ed75.mqo", u"model/kasha4.mqo", u"model/kasha5.mqo", u"model/dd51.mqo",
};

// One train as it stands at start-up. The cars stand behind the locomotive, against its
// direction of travel: first the first gap, then the later gap between each two cars.
struct TrainPlan {
  Vec3 start;                 // the locomotive; every car shares its y and z
  int32_t state;              // RunPlusX or RunMinusX
  int32_t cars;               // places 0 .. cars - 1 are filled
  int32_t models[CarPlaces];  // CarModels index per place
  float firstGap;
  float laterGap;
};

constexpr TrainPlan kTrainPlans[TrainCount] = {
    {{200, 0, 0}, RunPlusX, 7, {0, 1, 2, 2, 2, 1, 3}, 60, 38},       // EF65
    {{200, 0, 400}, RunMinusX, 5, {4, 6, 5, 6, 5, -1, -1}, 80, 80},  // ED75, on the crossing
    {{200, 0, -45}, RunMinusX, 7, {7, 3, 3, 3, 3, 3, 3}, 60, 38},    // DD51
    {{200, 0, -445}, RunPlusX, 7, {7, 5, 5, 6, 6, 5, 5}, 80, 80},    // DD51
};

// The turn rate at speed 1: 1 * 360 / 200 * 0.5 / pi with pi as the float 3.1415927, stored as
// a float, as the speed control works it out after every change.
constexpr float kStartTurnRate = 0.2864788770675659f;

void BuildTrain(Train& train, const CarModels& models, const TrainPlan& plan, TrackSlot startPiece,
                const SoundSet& sounds, int32_t cameraMode, LevelCrossing& crossing) {
  for (int32_t p = 0; p < CarPlaces; ++p) train.Cars[p].Model = -1;
  // Behind the locomotive is -x for a train running +x, +x for one running -x.
  const float behind = plan.state == RunPlusX ? -1.0f : 1.0f;
  float x = plan.start.x;
  for (int32_t p = 0; p < plan.cars; ++p) {
    if (p == 1) x += behind * plan.firstGap;
    if (p > 1) x += behind * plan.laterGap;
    TrainCar& car = train.Cars[p];
    car.Model = DuplicateModel(models[static_cast<std::size_t>(plan.models[p])]);
    SetModelPosition(car.Model, Vec3{x, plan.start.y, plan.start.z});
    // Entering reads the state and turns the model where it stands, so both come first.
    car.State = plan.state;
    EnterDirectionState(car, startPiece, sounds, cameraMode, crossing);
    car.Speed = 1.0f;
    car.TurnRate = kStartTurnRate;
    car.RideHeight = 0.0f;
  }
}

}  // namespace

CarModels* LoadCarModels() {
  auto* models = new CarModels;
  for (std::size_t i = 0; i < models->size(); ++i) (*models)[i] = LoadModel(kCarModelFiles[i]);
  return models;
}

Train* BuildTrains(const CarModels& models, const TrackSlot* layout, const SoundSet& sounds,
                   const RailCamera& camera, LevelCrossing& crossing) {
  Train* trains = new Train[TrainCount];
  // Every train starts on a copy of slot 0, a plain straight: building never starts the
  // crossing, whatever the view.
  for (int32_t t = 0; t < TrainCount; ++t)
    BuildTrain(trains[t], models, kTrainPlans[t], layout[0], sounds, camera.Mode, crossing);
  return trains;
}
