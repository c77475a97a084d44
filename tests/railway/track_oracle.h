// A stand-in for the track models' collision data: a vertical segment hits a piece when it
// spans height 0 over the stretch of track that the piece's slot covers, widened by a margin
// across the track and a little past each end (so neighbouring pieces overlap at their joints).
#pragma once

#include <cmath>

#include "layout.h"
#include "recording_gamelib.h"

namespace oracle {

constexpr double kPi = 3.14159265358979323846;

inline bool OnStretch(const TrackSlot& slot, double x, double z, double margin = 5.0,
                      double overrun = 1.0) {
  const double dx = x - slot.Pos.x;
  const double dz = z - slot.Pos.z;
  switch (slot.Kind) {
    case StraightX:
    case StraightXAlt: return std::fabs(dz) <= margin && std::fabs(dx) <= 100 + overrun;
    case CrossingX: return std::fabs(dz) <= margin && std::fabs(dx) <= 300 + overrun;
    case StraightZ: return std::fabs(dx) <= margin && std::fabs(dz) <= 100 + overrun;
    default: break;
  }
  if (slot.Kind < Curve270To360 || slot.Kind > Curve180To270) return false;
  const double r = std::hypot(dx, dz);
  if (std::fabs(r - 200) > margin) return false;
  double a = std::atan2(dz, dx) * 180 / kPi;  // -180 .. 180
  if (a < 0) a += 360;
  // The quarter's low end: 270, 0, 90, 180 for kinds 2 to 5.
  const double low = slot.Kind == Curve270To360 ? 270.0 : (slot.Kind - Curve0To90) * 90.0;
  double from = a - low;  // degrees past the quarter's low end, in -180 .. 180
  if (from > 180) from -= 360;
  if (from < -180) from += 360;
  const double slack = overrun / 200 * 180 / kPi;
  return from >= -slack && from <= 90 + slack;
}

// Answers TestSegment from the slots of `layout` (which must outlive the script).
inline void Install(const TrackLayout& layout) {
  rec::script.testSegment = [&layout](int32_t model, Vec3 start, Vec3 end) {
    SegmentHit hit;
    if (!(start.y >= 0.0f && end.y <= 0.0f)) return hit;
    for (const TrackSlot& slot : layout)
      if (slot.Model == model && OnStretch(slot, start.x, start.z)) hit.HitFlag = 1;
    return hit;
  };
}

}  // namespace oracle
