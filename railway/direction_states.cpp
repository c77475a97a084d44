// The direction state machine: the piece under a car and its present state give its next state;
// entering a state sets heading and curve angle, turns the model and may start the crossing.
#include "direction_states.h"

#include "angles.h"
#include "cameras.h"
#include "crossing.h"
#include "run.h"
#include "trains.h"

namespace {

// One list of a row: the states in which a car arrives at the piece travelling the way in which
// `to` is entered. Unused entries hold -1.
struct StateList {
  int32_t from[3];
  int32_t to;
  bool Holds(int32_t state) const {
    return from[0] == state || from[1] == state || from[2] == state;
  }
};

struct TransitionRow {
  StateList first;
  StateList second;  // tested on the state as the first list has left it
};

constexpr TransitionRow kStraightXRow = {{{11, 8, -1}, RunPlusX}, {{5, 6, -1}, RunMinusX}};

// Indexed by TrackKind.
constexpr TransitionRow kTransitions[8] = {
    kStraightXRow,
    {{{4, 10, -1}, RunPlusZ}, {{7, 9, -1}, RunMinusZ}},
    {{{0, 8, 11}, Arc270To360Rising}, {{3, 7, 9}, Arc270To360Falling}},
    {{{0, 8, 11}, Arc0To90Falling}, {{2, 4, 10}, Arc0To90Rising}},
    {{{1, 6, 5}, Arc90To180Rising}, {{2, 4, 10}, Arc90To180Falling}},
    {{{3, 7, 9}, Arc180To270Rising}, {{1, 5, 6}, Arc180To270Falling}},
    kStraightXRow,
    kStraightXRow,
};

// What entering a state sets, in degrees. The curve states put the car at the end of the arc it
// enters by; 360 and -90 (not 0 and 270) are the values the heading is worked out from later.
struct StateEntry {
  bool setsCurveAngle;
  float curveAngle;
  float heading;
};

constexpr StateEntry kEntries[12] = {
    {false, 0, 0},    {false, 0, 180}, {false, 0, 90},   {false, 0, 270},
    {true, 270, 360}, {true, 0, -90},  {true, 0, 90},    {true, 90, 0},
    {true, 180, 90},  {true, 90, 180}, {true, 270, 180}, {true, 180, 270},
};

// A car coming onto the crossing piece starts the crossing and rings the bell of the present
// view, unless that bell already sounds (or failed to load: IsSoundPlaying then gives -1).
void TriggerCrossing(const SoundSet& sounds, int32_t cameraMode, LevelCrossing& crossing) {
  const int32_t bell = cameraMode == CrossingView ? sounds.BellNearSound : sounds.BellFarSound;
  if (IsSoundPlaying(bell) != 0) return;
  StartCrossing(crossing);
  StartSound(cameraMode == CrossingView ? sounds.BellNearSound : sounds.BellFarSound, 1, 1);
}

}  // namespace

void UpdateDirectionState(TrainCar& car, TrackSlot slot, const SoundSet& sounds, int32_t cameraMode,
                          LevelCrossing& crossing) {
  if (slot.Kind < 0 || slot.Kind >= 8) return;  // no such kind: nothing to go by
  const TransitionRow& row = kTransitions[slot.Kind];
  // No row's first new state is in its second list, so at most one state is entered.
  if (row.first.Holds(car.State)) {
    car.State = row.first.to;
    EnterDirectionState(car, slot, sounds, cameraMode, crossing);
  }
  if (row.second.Holds(car.State)) {
    car.State = row.second.to;
    EnterDirectionState(car, slot, sounds, cameraMode, crossing);
  }
}

void EnterDirectionState(TrainCar& car, TrackSlot slot, const SoundSet& sounds, int32_t cameraMode,
                         LevelCrossing& crossing) {
  if (car.State >= 0 && car.State < 12) {
    const StateEntry& entry = kEntries[car.State];
    if (entry.setsCurveAngle) car.CurveAngle = entry.curveAngle;
    car.Heading = entry.heading;
  }
  if ((car.State == RunPlusX || car.State == RunMinusX) && slot.Kind == CrossingX)
    TriggerCrossing(sounds, cameraMode, crossing);
  Vec3 rotation = GetModelRotation(car.Model);
  rotation.y = -Radians(car.Heading);
  SetModelRotation(car.Model, rotation);
}
