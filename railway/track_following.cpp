// Moving the cars one frame: each car finds the piece under it by a vertical segment test in
// slot order, brings its direction state into line with that piece and follows its course.
#include "track_following.h"

#include <cmath>

#include "angles.h"
#include "direction_states.h"
#include "trains.h"

namespace {

constexpr float kCurveRadius = 200.0f;  // every curve piece is a circle of this radius
constexpr float kProbeReach = 10.0f;    // the search segment's reach above and below the car

// The first filled slot whose piece the car's vertical segment meets, or -1. Nothing moves the
// car during the search, so its position is read once, and only if some slot is filled.
int32_t FindPieceUnder(const TrainCar& car, const TrackSlot* layout) {
  Vec3 start, end;
  bool read = false;
  for (int32_t s = 0; s < TrackSlotCount; ++s) {
    if (layout[s].Model == -1) continue;
    if (!read) {
      const Vec3 p = GetModelPosition(car.Model);
      start = Vec3{p.x, p.y + kProbeReach, p.z};
      end = Vec3{p.x, p.y - kProbeReach, p.z};
      read = true;
    }
    if (TestSegment(layout[s].Model, -1, start, end).HitFlag != 0) return s;
  }
  return -1;
}

}  // namespace

void AdvanceTrain(Train& train, const TrackSlot* layout, const SoundSet& sounds, int32_t cameraMode,
                  LevelCrossing& crossing) {
  for (int32_t p = 0; p < CarPlaces; ++p) {
    TrainCar& car = train.Cars[p];
    if (car.Model == -1) continue;
    const int32_t found = FindPieceUnder(car, layout);
    // Over no piece the car stays as it is; as nothing else moves it, it stays for good.
    if (found == -1) continue;
    const TrackSlot piece = layout[found];
    UpdateDirectionState(car, piece, sounds, cameraMode, crossing);
    switch (piece.Kind) {
      case StraightX:
      case StraightZ:
      case CrossingX:
      case StraightXAlt: MoveOnStraight(car, piece); break;
      case Curve270To360:
      case Curve0To90:
      case Curve90To180:
      case Curve180To270: MoveOnCurve(car, piece); break;
      default: break;  // no such kind: the car is not moved
    }
  }
}

void MoveOnStraight(TrainCar& car, TrackSlot piece) {
  Vec3 p = GetModelPosition(car.Model);
  // The state is not read: the car goes the way its heading points, held on the piece's line
  // (which also brings a car that came off a curve slightly beside the line onto it).
  const double r = Radians(car.Heading);
  switch (piece.Kind) {
    case StraightX:
    case CrossingX:
    case StraightXAlt:
      p.x = static_cast<float>(p.x + std::cos(r) * car.Speed);
      p.y = car.RideHeight;
      p.z = piece.Pos.z;
      break;
    case StraightZ:
      p.x = piece.Pos.x;
      p.y = car.RideHeight;
      p.z = static_cast<float>(p.z + std::sin(r) * car.Speed);
      break;
    default: break;  // not a straight: the car keeps its place
  }
  SetModelPosition(car.Model, p);
}

void MoveOnCurve(TrainCar& car, TrackSlot piece) {
  // The seam tests are exact, and a wrap sets the seam value itself: the part of the step
  // beyond the seam is dropped. A rising angle runs with the heading 90 degrees ahead of it, a
  // falling one 90 behind (state 5 counts that as +270: 630 rather than 270 after a wrap).
  switch (car.State) {
    case Arc270To360Rising:
    case Arc0To90Rising:
    case Arc90To180Rising:
    case Arc180To270Rising:
      car.CurveAngle = car.CurveAngle + car.TurnRate;
      if (car.CurveAngle > 360.0f) car.CurveAngle = 0.0f;
      car.Heading = car.CurveAngle + 90.0f;
      break;
    case Arc270To360Falling:
      car.CurveAngle = car.CurveAngle - car.TurnRate;
      if (car.CurveAngle < 0.0f) car.CurveAngle = 360.0f;
      car.Heading = car.CurveAngle + 270.0f;
      break;
    case Arc0To90Falling:
    case Arc90To180Falling:
    case Arc180To270Falling:
      car.CurveAngle = car.CurveAngle - car.TurnRate;
      if (car.CurveAngle < 0.0f) car.CurveAngle = 360.0f;
      car.Heading = car.CurveAngle - 90.0f;
      break;
    default: break;  // a straight state: turned and placed at its stored angle, not advanced
  }
  Vec3 rotation = GetModelRotation(car.Model);
  rotation.y = -Radians(car.Heading);
  SetModelRotation(car.Model, rotation);
  // Only the height comes from the piece's model; the circle's centre is the slot's position.
  const Vec3 q = GetModelPosition(piece.Model);
  const double r = Radians(car.CurveAngle);
  const Vec3 onCircle{static_cast<float>(piece.Pos.x + kCurveRadius * std::cos(r)), q.y,
                      static_cast<float>(piece.Pos.z + kCurveRadius * std::sin(r))};
  SetModelPosition(car.Model, onCircle);
}
