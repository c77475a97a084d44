// The track: eight kinds of piece, the 64-slot layout of two closed loops, ground and tunnels.
#pragma once

#include <array>
#include <cstdint>

#include "gamelib.h"

// The kind of a track piece; also the index of its model and the digit in its file name.
enum TrackKind : int32_t {
  StraightX = 0,      // along x, from x - 100 to x + 100
  StraightZ = 1,      // along z, from z - 100 to z + 100
  Curve270To360 = 2,  // quarter circles of radius 200 around the position,
  Curve0To90 = 3,     //   angles from +x towards +z
  Curve90To180 = 4,
  Curve180To270 = 5,
  CrossingX = 6,      // along x with the level crossing, from x - 300 to x + 300
  StraightXAlt = 7,   // along x, from x - 100 to x + 100, a model of its own
};

// One layout slot. Model -1: empty (then Kind and Pos mean nothing).
struct TrackSlot {
  int32_t Model = -1;
  int32_t Kind = StraightX;  // a TrackKind
  Vec3 Pos;  // middle of a straight's stretch, centre of a curve's circle
};

constexpr int32_t TrackSlotCount = 64;
using TrackLayout = std::array<TrackSlot, TrackSlotCount>;
using TrackModels = std::array<int32_t, 8>;   // index = TrackKind
using TunnelModels = std::array<int32_t, 2>;  // placed at (1600, 0, -35) and (-1200, 0, -35)

void LoadTrackModels(TrackModels& models);
void LoadGround(int32_t& groundModel);
void BuildTrackLayout(const TrackModels& models, TrackLayout& layout);
void LoadTunnels(TunnelModels& tunnels);
