// The fixed scene: the eight track models, the 64-slot layout of the two loops (each piece a
// placed duplicate with its own collision data), the ground and the two tunnels.
#include "layout.h"

#include <cstddef>

namespace {

struct PiecePlan {
  int32_t slot;
  int32_t kind;
  float x;
  float z;
};

// The crossing loop (slots 0-13) and the oval's four curves (50-53); the oval's 30 straights
// follow a rule and are laid in between (see BuildTrackLayout). Every y is 0.
constexpr PiecePlan kCrossingLoop[] = {
    {0, StraightXAlt, 0, 0},       {1, StraightX, 200, 0},       {2, StraightX, -200, 0},
    {3, StraightX, 400, 0},        {4, Curve270To360, 700, 200}, {5, Curve0To90, 700, 200},
    {6, Curve180To270, -300, 200}, {7, StraightZ, -500, 300},    {8, StraightZ, -500, 500},
    {9, Curve90To180, -300, 600},  {10, Curve0To90, -300, 600},  {11, Curve180To270, 100, 600},
    {12, CrossingX, 400, 400},     {13, StraightX, 600, 0},
};
constexpr PiecePlan kOvalCurves[] = {
    {50, Curve270To360, 1700, -245},
    {51, Curve0To90, 1700, -245},
    {52, Curve90To180, -1300, -245},
    {53, Curve180To270, -1300, -245},
};

constexpr int32_t kOvalStraightsPerRow = 15;
constexpr float kOvalNearRowZ = -45.0f;  // slots 14-28
constexpr float kOvalFarRowZ = -445.0f;  // slots 29-43

// A piece is placed before its collision data is built: the grid is a snapshot of the
// placement, and the piece never moves afterwards.
void LayPiece(const TrackModels& models, TrackLayout& layout, const PiecePlan& plan) {
  TrackSlot& slot = layout[static_cast<std::size_t>(plan.slot)];
  slot.Model = DuplicateModel(models[static_cast<std::size_t>(plan.kind)]);
  slot.Kind = plan.kind;
  slot.Pos = Vec3{plan.x, 0.0f, plan.z};
  SetModelPosition(slot.Model, slot.Pos);
  BuildCollisionGrid(slot.Model, -1, 64, 4, 64);
}

}  // namespace

void LoadTrackModels(TrackModels& models) {
  // One buffer serves all eight names ("model/senro0.mqo" .. "model/senro7.mqo", 16 characters).
  char16_t name[32];
  for (int32_t kind = 0; kind < 8; ++kind) {
    wsprintfW(name, u"%s%d%s", u"model/senro", kind, u".mqo");
    models[static_cast<std::size_t>(kind)] = LoadModel(name);
  }
}

void LoadGround(int32_t& groundModel) { groundModel = LoadModel(u"model/ground.mqo"); }

void BuildTrackLayout(const TrackModels& models, TrackLayout& layout) {
  for (TrackSlot& slot : layout) slot.Model = -1;
  for (const PiecePlan& plan : kCrossingLoop) LayPiece(models, layout, plan);
  // The oval's two rows, one straight of each row in turn, x from -1200 to 1600.
  for (int32_t i = 0; i < kOvalStraightsPerRow; ++i) {
    const float x = static_cast<float>(i * 200 - 1200);
    LayPiece(models, layout, PiecePlan{14 + i, StraightX, x, kOvalNearRowZ});
    LayPiece(models, layout, PiecePlan{29 + i, StraightX, x, kOvalFarRowZ});
  }
  for (const PiecePlan& plan : kOvalCurves) LayPiece(models, layout, plan);
}

void LoadTunnels(TunnelModels& tunnels) {
  // Two loads, not duplicates: each tunnel is a model of its own.
  tunnels[0] = LoadModel(u"model/tunnel.mqo");
  SetModelPosition(tunnels[0], Vec3{1600.0f, 0.0f, -35.0f});
  tunnels[1] = LoadModel(u"model/tunnel.mqo");
  SetModelPosition(tunnels[1], Vec3{-1200.0f, 0.0f, -35.0f});
}
