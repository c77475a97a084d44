// The eight track models, senro0 to senro7: rails, sleepers and a ballast bed along each
// kind's stretch, with the model's origin at the piece's position.

#pragma once

#include <cstdint>

#include "mesh.h"

namespace datagen {

// Heights of the track's layers (y, units). Cars run with their wheels on the rail tops at
// y = 0; the ground lies below the bed.
inline constexpr double kRailTop = 0.0;
inline constexpr double kSleeperTop = -1.4;
inline constexpr double kBallastTop = -2.5;
inline constexpr double kGroundLevel = -4.0;
inline constexpr double kBallastFoot = -4.3;  // a little under the ground, so no seam shows
inline constexpr double kBallastHalfTop = 8.5;
inline constexpr double kBallastHalfFoot = 11.5;
inline constexpr double kRailOffset = 3.0;  // centre line to each rail's centre
// Each piece's bed runs this far past its stretch, so a vertical test exactly at a joint
// meets both pieces despite rounding.
inline constexpr double kJointOverlap = 0.05;
inline constexpr double kCurveRadius = 200.0;
// The road across the level-crossing piece: its half-width along x and the deck's height.
inline constexpr double kRoadHalfWidth = 20.0;
inline constexpr double kDeckTop = -0.25;

Model TrackModel(int32_t kind);  // kind 0..7

}  // namespace datagen
