// Level-crossing geometry and its keys. Frames: Crossing (the road) with two posts; each post
// carries its two lit-lens frames (LampA, LampB) and its arm. Post 1 is post 0 turned half
// round about the vertical, so the two are built by one function.

#include "crossing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "track.h"

namespace datagen {

namespace {

struct Palette {
  int32_t road, line, yellow, black, grey, concrete, lensDark, lensLit;
};

constexpr double kLampY = 15.0, kLampX = 3.0;
constexpr double kArmZ = -3.0;  // the arm's plane, in front of the post towards its traffic

// The road along z, on the ground, rising to the deck of the track piece at |z| = the bed's
// half-width; white stop lines before the track on both sides.
Mesh Road(const Palette& p) {
  Mesh mesh;
  mesh.name = "Road";
  const double w = kRoadHalfWidth, flat = kBallastTop, near = kBallastHalfTop;
  struct Span {
    double z0, z1;
    int32_t m;
  };
  for (double s : {-1.0, 1.0}) {
    double farEnd = s < 0 ? 160.0 : 560.0;
    std::vector<Span> spans = {
        {near, 40.0, p.road}, {40.0, 45.0, p.road}, {45.0, 47.0, p.line}, {47.0, farEnd, p.road}};
    auto height = [&](double z) {
      return z >= 40.0 ? flat : kDeckTop + (flat - kDeckTop) * (z - near) / (40.0 - near);
    };
    for (const Span& sp : spans) {
      V3 a{-w, height(sp.z0), s * sp.z0}, b{w, height(sp.z0), s * sp.z0};
      V3 c{w, height(sp.z1), s * sp.z1}, d{-w, height(sp.z1), s * sp.z1};
      mesh.QuadToward(a, b, c, d, {0, 1, 0}, sp.m);
      for (double xs : {-1.0, 1.0}) {
        double x = xs * w;
        mesh.QuadToward({x, kBallastFoot, s * sp.z0}, {x, kBallastFoot, s * sp.z1},
                        {x, height(sp.z1), s * sp.z1}, {x, height(sp.z0), s * sp.z0}, {xs, 0, 0},
                        p.concrete);
      }
    }
    mesh.QuadToward({-w, kBallastFoot, s * farEnd}, {w, kBallastFoot, s * farEnd},
                    {w, flat, s * farEnd}, {-w, flat, s * farEnd}, {0, 0, s}, p.concrete);
  }
  return mesh;
}

// One post in its own space: the road lies towards -x, its traffic comes from -z.
Mesh Post(const Palette& p, const std::string& name) {
  Mesh mesh;
  mesh.name = name;
  Box(mesh, {-1.6, kGroundLevel - 0.2, -1.6}, {1.6, kGroundLevel + 0.8, 1.6}, p.concrete);
  // Pole: black and yellow bands up to the arm's reach, grey above.
  double y = kGroundLevel + 0.8;
  for (int32_t i = 0; i < 5; ++i) {
    double y1 = y + 2.2;
    Cylinder(mesh, {0, y, 0}, {0, y1, 0}, 0.6, 6, i % 2 ? p.yellow : p.black, false, false);
    y = y1;
  }
  Cylinder(mesh, {0, y, 0}, {0, 24.0, 0}, 0.55, 6, p.grey, false, false);
  // Bell on top.
  Cylinder(mesh, {0, 24.0, 0}, {0, 25.3, 0}, 1.3, 6, p.black, true, true);
  // Crossbuck facing the traffic: two yellow boards crossed at 35 degrees from level.
  for (double s : {-1.0, 1.0}) {
    double a = s * 35.0 * std::numbers::pi / 180.0;
    V3 u{std::cos(a), std::sin(a), 0}, v{-std::sin(a), std::cos(a), 0}, w{0, 0, 1};
    OrientedBox(mesh, {0, 21.0, -0.9}, u, v, w, {4.6, 0.65, 0.15}, p.yellow, kAllSides);
  }
  // Lamp bar and the two lamps, each with a lens and a visor on both faces.
  Box(mesh, {-kLampX - 1.2, kLampY - 0.3, -0.4}, {kLampX + 1.2, kLampY + 0.3, 0.4}, p.black,
      kAllSides);
  for (double x : {-kLampX, kLampX}) {
    Box(mesh, {x - 1.3, kLampY - 1.3, -0.8}, {x + 1.3, kLampY + 1.3, 0.8}, p.black, kAllSides);
    for (double s : {-1.0, 1.0}) {
      Disc(mesh, {x, kLampY, s * 0.85}, {0, 0, s}, 1.0, 8, p.lensDark);
      double z0 = s * 0.8, z1 = s * 2.0;
      Box(mesh, {x - 1.3, kLampY + 1.0, std::min(z0, z1)},
          {x + 1.3, kLampY + 1.3, std::max(z0, z1)}, p.black,
          kPlusY | kMinusY | (s < 0 ? kMinusZ : kPlusZ));
    }
  }
  // The arm's gear box, in front of the pole.
  Box(mesh, {-1.4, kArmPivotY - 2.0, kArmZ + 0.4}, {1.4, kArmPivotY + 2.0, -0.6}, p.grey);
  return mesh;
}

// The lit lenses of one lamp, in the lamp's own space (its housing's centre).
Mesh LitLenses(const Palette& p, const std::string& name) {
  Mesh mesh;
  mesh.name = name;
  for (double s : {-1.0, 1.0}) Disc(mesh, {0, 0, s * 0.9}, {0, 0, s}, 1.0, 8, p.lensLit);
  return mesh;
}

// The arm in its own space, pointing up from its pivot: yellow and black bands, a
// counterweight below the pivot.
Mesh Arm(const Palette& p, const std::string& name) {
  Mesh mesh;
  mesh.name = name;
  const int32_t bands = 8;
  const double band = kArmLength / bands;
  for (int32_t i = 0; i < bands; ++i) {
    uint32_t sides = kMinusX | kPlusX | kMinusZ | kPlusZ;
    if (i == bands - 1) sides |= kPlusY;
    Box(mesh, {-0.45, i * band, -0.25}, {0.45, (i + 1) * band, 0.25}, i % 2 ? p.black : p.yellow,
        sides);
  }
  Box(mesh, {-0.9, -4.0, -0.5}, {0.9, 0.0, 0.5}, p.grey, kAllSides);
  return mesh;
}

double Eased(double from, double to, double u) {
  u = std::clamp(u, 0.0, 1.0);
  return from + (to - from) * (1.0 - std::cos(std::numbers::pi * u)) / 2.0;
}

constexpr double kDown = std::numbers::pi / 2;  // the arm turned from upright to level

Xform ArmPose(double angle) {
  // About the post's z axis: a positive angle takes the arm's +y towards -x, over the road.
  return RotationAbout({0, 0, 1}, angle, {0, kArmPivotY, kArmZ});
}

Xform LampPose(double lampX, bool lit) {
  return Scaled(lit ? 1.0 : kDarkScale, {lampX, kLampY, 0});
}

// Keys of an arm moving from `from` to `to` between ticks t0 and t1, then holding to `end`.
std::vector<XKey> ArmKeys(double from, double to, int32_t t0, int32_t t1, int32_t end) {
  std::vector<XKey> keys;
  if (t0 > 0) keys.push_back({0, ArmPose(from)});
  const int32_t step = 5;  // fine enough that blending matrices between keys stays rigid
  for (int32_t t = t0; t < t1; t += step)
    keys.push_back({t, ArmPose(Eased(from, to, static_cast<double>(t - t0) / (t1 - t0)))});
  keys.push_back({t1, ArmPose(to)});
  if (end > t1) keys.push_back({end, ArmPose(to)});
  return keys;
}

// Keys of a lamp flashing from tick 0 to `end`: lit in the half periods of its phase (0 or
// 1); each change has a key on the tick before it, so whole ticks show only on or off.
std::vector<XKey> FlashKeys(double lampX, int32_t phase, int32_t end) {
  std::vector<XKey> keys;
  auto lit = [&](int32_t t) { return (t / kFlashHalfPeriod) % 2 == phase; };
  keys.push_back({0, LampPose(lampX, lit(0))});
  for (int32_t b = kFlashHalfPeriod; b < end; b += kFlashHalfPeriod) {
    keys.push_back({b - 1, LampPose(lampX, lit(b - 1))});
    keys.push_back({b, LampPose(lampX, lit(b))});
  }
  keys.push_back({end, LampPose(lampX, lit(end))});
  return keys;
}

std::vector<XKey> Held(Xform pose, int32_t end) { return {{0, pose}, {end, pose}}; }

}  // namespace

XModel CrossingModel() {
  XModel model;
  auto add = [&](Material m) {
    model.materials.push_back(m);
    return static_cast<int32_t>(model.materials.size() - 1);
  };
  Palette p{};
  p.road = add(Plain("Asphalt", 0.30, 0.30, 0.32));
  p.line = add(Plain("StopLine", 0.92, 0.92, 0.90));
  p.yellow = add(Plain("WarningYellow", 0.95, 0.76, 0.08));
  p.black = add(Plain("WarningBlack", 0.07, 0.07, 0.08));
  p.grey = add(Plain("Steel", 0.55, 0.56, 0.58));
  p.concrete = add(Plain("Concrete", 0.66, 0.65, 0.62));
  p.lensDark = add(Plain("LensDark", 0.30, 0.05, 0.05));
  Material lit = Plain("LensLit", 1.0, 0.12, 0.08);
  lit.emissive = 1.0;
  p.lensLit = add(lit);

  model.frames.push_back({"Crossing", -1, {}, Road(p)});
  for (int32_t i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    // Post 0 on the +x side of the road before the track (-z); post 1 turned half round.
    Xform at = i == 0 ? Translation({kPostX, 0, -kPostZ})
                      : RotationAbout({0, 1, 0}, std::numbers::pi, {-kPostX, 0, kPostZ});
    int32_t post = static_cast<int32_t>(model.frames.size());
    model.frames.push_back({"Post" + n, 0, at, Post(p, "Post" + n)});
    // Lamp A is the one over the road (-x in the post's space), lamp B the outer one.
    model.frames.push_back(
        {"Lamp" + n + "A", post, LampPose(-kLampX, false), LitLenses(p, "Lamp" + n + "A")});
    model.frames.push_back(
        {"Lamp" + n + "B", post, LampPose(kLampX, false), LitLenses(p, "Lamp" + n + "B")});
    model.frames.push_back({"Arm" + n, post, ArmPose(0.0), Arm(p, "Arm" + n)});
  }

  XAnimationSet rest{"Rest", {}}, lowering{"Lowering", {}}, raising{"Raising", {}};
  for (int32_t i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    rest.tracks.push_back({"Arm" + n, Held(ArmPose(0.0), kRestTicks)});
    rest.tracks.push_back({"Lamp" + n + "A", Held(LampPose(-kLampX, false), kRestTicks)});
    rest.tracks.push_back({"Lamp" + n + "B", Held(LampPose(kLampX, false), kRestTicks)});
    lowering.tracks.push_back(
        {"Arm" + n, ArmKeys(0.0, kDown, kArmsStartDown, kArmsDown, kLoweringTicks)});
    // The two posts flash alike: their A lamps together, then their B lamps.
    lowering.tracks.push_back({"Lamp" + n + "A", FlashKeys(-kLampX, 0, kLoweringTicks)});
    lowering.tracks.push_back({"Lamp" + n + "B", FlashKeys(kLampX, 1, kLoweringTicks)});
    raising.tracks.push_back({"Arm" + n, ArmKeys(kDown, 0.0, 0, kArmsRise, kRaisingTicks)});
    raising.tracks.push_back({"Lamp" + n + "A", Held(LampPose(-kLampX, false), kRaisingTicks)});
    raising.tracks.push_back({"Lamp" + n + "B", Held(LampPose(kLampX, false), kRaisingTicks)});
  }
  model.animations = {rest, lowering, raising};
  return model;
}

}  // namespace datagen
