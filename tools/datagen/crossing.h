// The level crossing (humikiri.x): the road across the crossing piece, two warning posts with
// flashing lamps and two barrier arms, with its three animations. Placed by the program at
// (400, 0, 400); its own origin is the middle of the crossing, on the track's centre line.
//
// Animation times are ticks, and the program advances the playing animation one tick per
// step, so a tick is one step (1/60 s at one step a frame).

#pragma once

#include <cstdint>

#include "x_writer.h"

namespace datagen {

// Animation 0: at rest, arms up, lamps dark; held, never advanced by the program.
inline constexpr int32_t kRestTicks = 60;
// Animation 1: the lamps flash from the start; the arms go down between these ticks and stay
// down; the lamps go on flashing to the end, as the program plays this one for 700 steps.
inline constexpr int32_t kLoweringTicks = 700;
inline constexpr int32_t kArmsStartDown = 30;
inline constexpr int32_t kArmsDown = 180;
inline constexpr int32_t kFlashHalfPeriod = 30;  // each lamp lit 0.5 s, then the other
// Animation 2: the lamps dark, the arms rise over the first kArmsRise ticks and then stand;
// the whole 300 steps the program plays it.
inline constexpr int32_t kRaisingTicks = 300;
inline constexpr int32_t kArmsRise = 150;

// Where the posts stand (crossing space): one each side of the track, each at the road's
// edge on the side its traffic comes from; the arms pivot at this height above y = 0.
inline constexpr double kPostX = 24.0, kPostZ = 16.0;
inline constexpr double kArmPivotY = 2.5;
inline constexpr double kArmLength = 42.0;
// A dark lamp's lit lens is shrunk to this scale, inside the lamp's housing.
inline constexpr double kDarkScale = 0.01;

XModel CrossingModel();

}  // namespace datagen
