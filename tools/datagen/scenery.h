// The ground under the whole layout and the tunnel that covers a straight of the oval loop.

#pragma once

#include "mesh.h"

namespace datagen {

// The ground's extent: the layout (x -1500..1900, z -445..800) with margin enough that the
// bird's-eye view at its start height sees ground to the edges of the picture everywhere it
// can be moved.
inline constexpr double kGroundMinX = -3000, kGroundMaxX = 3400;
inline constexpr double kGroundMinZ = -2400, kGroundMaxZ = 3200;

Model GroundModel();

// Placed at (1600, 0, -35) and (-1200, 0, -35): the track runs through it along x at z = -10
// in its own space, from x = -100 to 100.
inline constexpr double kTunnelTrackZ = -10.0;
inline constexpr double kTunnelHalfLength = 100.0;
inline constexpr double kTunnelBoreHalfWidth = 12.0;
inline constexpr double kTunnelWallHeight = 16.0;  // the arch springs from here
Model TunnelModel();

}  // namespace datagen
