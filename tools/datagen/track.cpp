// Track geometry. Every piece is swept along its centre line: the bed's profile, the two rails'
// profiles and sleepers across the line at even spacing. Straights need one segment; curves
// are cut into chords short enough that the rails look round from the on-board camera.

#include "track.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace datagen {

namespace {

struct Path {
  // Point on the centre line (y = 0) and the horizontal unit vector across it, for t in 0..1.
  std::function<V3(double)> at;
  std::function<V3(double)> across;
  double length = 0;
  int32_t segments = 1;
};

// A profile across the line: (offset across, y) points from one side to the other, walked so
// that the outside is on the left when going from point to point with y up.
using Profile = std::vector<std::pair<double, double>>;

void Sweep(Mesh& mesh, const Path& path, const Profile& profile,
           const std::vector<int32_t>& materials) {
  for (int32_t s = 0; s < path.segments; ++s) {
    double t0 = static_cast<double>(s) / path.segments;
    double t1 = static_cast<double>(s + 1) / path.segments;
    V3 c0 = path.at(t0), c1 = path.at(t1);
    V3 l0 = path.across(t0), l1 = path.across(t1);
    V3 lm = Normalised(l0 + l1);
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
      auto [o0, y0] = profile[i];
      auto [o1, y1] = profile[i + 1];
      V3 a = c0 + l0 * o0 + V3{0, y0, 0};
      V3 b = c0 + l0 * o1 + V3{0, y1, 0};
      V3 c = c1 + l1 * o1 + V3{0, y1, 0};
      V3 d = c1 + l1 * o0 + V3{0, y0, 0};
      // Outward: to the left of the walk (o1 - o0, y1 - y0) in the across-up plane.
      V3 out = lm * -(y1 - y0) + V3{0, o1 - o0, 0};
      mesh.QuadToward(a, b, c, d, out, materials[i]);
    }
  }
}

struct Look {
  int32_t ballast, sleeper, rail, railTop, deck;
  double sleeperSpacing;
};

void Sleepers(Mesh& mesh, const Path& path, const Look& look, double skipFrom, double skipTo) {
  int32_t count = static_cast<int32_t>(std::lround(path.length / look.sleeperSpacing));
  for (int32_t i = 0; i < count; ++i) {
    double t = (i + 0.5) / count;
    double along = t * path.length - path.length / 2;
    if (along > skipFrom && along < skipTo) continue;  // under the road deck
    V3 c = path.at(t);
    V3 across = path.across(t);
    V3 tangent = Normalised(path.at(std::min(1.0, t + 1e-4)) - path.at(std::max(0.0, t - 1e-4)));
    double bottom = kBallastTop - 0.1;
    V3 centre = c + V3{0, (kSleeperTop + bottom) / 2, 0};
    // Top and the two long sides: the ends are too small to matter at these distances.
    OrientedBox(mesh, centre, tangent, {0, 1, 0}, across, {1.1, (kSleeperTop - bottom) / 2, 6.5},
                look.sleeper, kMinusX | kPlusX | kPlusY);
  }
}

void BuildTrack(Mesh& mesh, const Path& path, const Look& look, double skipFrom = 1e9,
                double skipTo = -1e9) {
  Profile bed = {{-kBallastHalfFoot, kBallastFoot},
                 {-kBallastHalfTop, kBallastTop},
                 {kBallastHalfTop, kBallastTop},
                 {kBallastHalfFoot, kBallastFoot}};
  Sweep(mesh, path, bed, {look.ballast, look.ballast, look.ballast});
  Sleepers(mesh, path, look, skipFrom, skipTo);
  for (double side : {-1.0, 1.0}) {
    double o = side * kRailOffset;
    Profile rail = {{o - 0.45, kSleeperTop},
                    {o - 0.35, kRailTop},
                    {o + 0.35, kRailTop},
                    {o + 0.45, kSleeperTop}};
    Sweep(mesh, path, rail, {look.rail, look.railTop, look.rail});
  }
}

Path StraightAlongX(double half) {
  double from = -half - kJointOverlap, to = half + kJointOverlap;
  Path p;
  p.at = [=](double t) { return V3{from + (to - from) * t, 0, 0}; };
  p.across = [](double) { return V3{0, 0, 1}; };
  p.length = to - from;
  return p;
}

Path StraightAlongZ(double half) {
  double from = -half - kJointOverlap, to = half + kJointOverlap;
  Path p;
  p.at = [=](double t) { return V3{0, 0, from + (to - from) * t}; };
  p.across = [](double) { return V3{1, 0, 0}; };
  p.length = to - from;
  return p;
}

// Quarter circle around the origin from angle `fromDegrees` (measured from +x towards +z).
Path Quarter(double fromDegrees) {
  double extra = kJointOverlap / kCurveRadius;
  double a0 = fromDegrees * std::numbers::pi / 180.0 - extra;
  double a1 = (fromDegrees + 90.0) * std::numbers::pi / 180.0 + extra;
  Path p;
  p.at = [=](double t) {
    double a = a0 + (a1 - a0) * t;
    return V3{kCurveRadius * std::cos(a), 0, kCurveRadius * std::sin(a)};
  };
  p.across = [=](double t) {
    double a = a0 + (a1 - a0) * t;
    return V3{std::cos(a), 0, std::sin(a)};
  };
  p.length = kCurveRadius * (a1 - a0);
  p.segments = 12;  // 7.5 degrees a chord: the rails stray under 0.5 units from the circle
  return p;
}

}  // namespace

Model TrackModel(int32_t kind) {
  Model model;
  Look look{};
  look.ballast = model.AddMaterial(Plain("ballast", 0.56, 0.54, 0.50));
  if (kind == 7) {
    // The piece at the origin, in front of the fixed view: concrete sleepers, closer set.
    look.sleeper = model.AddMaterial(Plain("concrete_sleeper", 0.78, 0.77, 0.73));
    look.sleeperSpacing = 8.0;
  } else {
    look.sleeper = model.AddMaterial(Plain("sleeper", 0.36, 0.25, 0.16));
    look.sleeperSpacing = 10.0;
  }
  Material rail = Plain("rail", 0.42, 0.36, 0.32);
  look.rail = model.AddMaterial(rail);
  Material top = Plain("rail_top", 0.80, 0.80, 0.84);
  top.specular = 0.6;
  top.power = 30.0;
  look.railTop = model.AddMaterial(top);

  Mesh mesh;
  mesh.name = "track";
  switch (kind) {
    case 0:
    case 7: BuildTrack(mesh, StraightAlongX(100), look); break;
    case 1: BuildTrack(mesh, StraightAlongZ(100), look); break;
    case 2: BuildTrack(mesh, Quarter(270), look); break;
    case 3: BuildTrack(mesh, Quarter(0), look); break;
    case 4: BuildTrack(mesh, Quarter(90), look); break;
    case 5: BuildTrack(mesh, Quarter(180), look); break;
    case 6: {
      look.deck = model.AddMaterial(Plain("crossing_deck", 0.30, 0.30, 0.32));
      BuildTrack(mesh, StraightAlongX(300), look, -kRoadHalfWidth - 1.1, kRoadHalfWidth + 1.1);
      // The road's deck over the bed at the middle, level with the rails but for their heads.
      double w = kRoadHalfWidth, h = kBallastHalfTop;
      Box(mesh, {-w, kBallastTop - 0.1, -h}, {w, kDeckTop, h}, look.deck,
          kMinusX | kPlusX | kPlusY);
      break;
    }
    default: break;
  }
  model.objects.push_back(mesh);
  return model;
}

}  // namespace datagen
