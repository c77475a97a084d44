// Trains, cars and their start places. (Placeholder.)
#include "trains.h"

Train::Train() : Cars(new TrainCar[CarPlaces]) {}
Train::~Train() { delete[] Cars; }

CarModels* LoadCarModels() {
  auto* models = new CarModels;
  models->fill(-1);
  return models;
}
Train* BuildTrains(const CarModels&, const TrackSlot*, const SoundSet&, const RailCamera&,
                   LevelCrossing&) {
  return new Train[TrainCount];
}
