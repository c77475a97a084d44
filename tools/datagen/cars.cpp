// Car geometry from boxes, panels and cylinders. The locomotives get window rows, roof gear
// and three-part bogies, since the crossing view sees them pass at 30 units; the freight cars
// stay near a hundred and fifty triangles each, as 22 of them are drawn.

#include "cars.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace datagen {

namespace {

constexpr double kWheelRadius = 2.5;
constexpr double kFloor = 5.5;  // top of the underframe

struct Common {
  int32_t running;  // bogie frames and underframe: near black
  int32_t wheel;    // a lighter steel, so the wheels read against the frames
  int32_t coupler;
};

Common AddCommon(Model& model) {
  Common c;
  c.running = model.AddMaterial(Plain("running_gear", 0.13, 0.13, 0.14));
  c.wheel = model.AddMaterial(Plain("wheel", 0.32, 0.31, 0.30));
  c.coupler = model.AddMaterial(Plain("coupler", 0.25, 0.24, 0.22));
  return c;
}

// Wheels on the outside of a frame that sits between them, above the wheels' centres, so
// the lower halves of the wheels show.
void Bogie(Mesh& mesh, const Common& c, double x, double wheelbase, int32_t wheelSides = 8) {
  double hx = wheelbase / 2 + kWheelRadius + 0.3;
  Box(mesh, {x - hx, 2.6, -3.9}, {x + hx, 4.8, 3.9}, c.running);
  for (double ax : {x - wheelbase / 2, x + wheelbase / 2}) {
    for (double side : {-1.0, 1.0}) {
      Disc(mesh, {ax, kWheelRadius, side * 4.05}, {0, 0, side}, kWheelRadius, wheelSides, c.wheel);
    }
  }
}

// Underframe between the bogies and the couplers at both ends; half = half the car's length.
void Underframe(Mesh& mesh, const Common& c, double half, double width = 5.8) {
  Box(mesh, {-(half - 1.2), 4.2, -width}, {half - 1.2, kFloor, width}, c.running,
      kMinusX | kPlusX | kMinusZ | kPlusZ);
  for (double s : {-1.0, 1.0}) {
    double inner = s * (half - 1.2), outer = s * (half - 0.05);
    Box(mesh, {std::min(inner, outer), 3.4, -0.8}, {std::max(inner, outer), 4.8, 0.8}, c.coupler,
        (s > 0 ? kPlusX : kMinusX) | kPlusY | kMinusZ | kPlusZ);
  }
}

// A flat rectangle on a plane of constant x facing `facing` (+1 or -1 along x).
void EndFace(Mesh& mesh, double x, double facing, double z0, double z1, double y0, double y1,
             int32_t m) {
  mesh.QuadToward({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {facing, 0, 0}, m);
}

// A chamfered roof from the body's top edge (half-width w at y) up to a flat top of
// half-width wt at y + rise, over x from -half to half, with its two end faces.
void Roof(Mesh& mesh, double half, double w, double y, double wt, double rise, int32_t m) {
  double yt = y + rise;
  for (double s : {-1.0, 1.0}) {
    mesh.QuadToward({-half, y, s * w}, {half, y, s * w}, {half, yt, s * wt}, {-half, yt, s * wt},
                    {0, 1, s}, m);
  }
  mesh.QuadToward({-half, yt, -wt}, {half, yt, -wt}, {half, yt, wt}, {-half, yt, wt}, {0, 1, 0}, m);
  for (double s : {-1.0, 1.0}) {
    double x = s * half;
    mesh.QuadToward({x, y, -w}, {x, yt, -wt}, {x, yt, wt}, {x, y, w}, {s, 0, 0}, m);
  }
}

// Side of a body at z = s * w (s = +1 or -1), from kFloor to `top`: a plain lower part, a
// window row from y0 to y1 cut at `cuts` along x (cells alternate body, window, body, ...),
// and a plain upper part; `stripe` (if >= 0) is a band of its own just under the windows.
void Side(Mesh& mesh, double half, double w, double s, double top, double y0, double y1,
          const std::vector<double>& cuts, int32_t body, int32_t window, int32_t stripe = -1) {
  V3 front{0, 0, s};
  double z = s * w;
  double stripeTop = y0, stripeBottom = stripe >= 0 ? y0 - 1.0 : y0;
  auto band = [&](double a, double b, int32_t m) {
    mesh.QuadToward({-half, a, z}, {half, a, z}, {half, b, z}, {-half, b, z}, front, m);
  };
  band(kFloor, stripeBottom, body);
  if (stripe >= 0) band(stripeBottom, stripeTop, stripe);
  band(y1, top, body);
  std::vector<double> us = {-half};
  us.insert(us.end(), cuts.begin(), cuts.end());
  us.push_back(half);
  Panel(mesh, {0, 0, z}, {1, 0, 0}, {0, 1, 0}, us, {y0, y1}, front,
        [&](int32_t, int32_t c) { return c % 2 == 1 ? window : body; });
}

// A cab end at x = s * half: lower colour up to y0, a window row y0..y1 with two windows
// (a centre pillar of half-width pillar), the body colour above up to `top`.
void CabEnd(Mesh& mesh, double half, double w, double s, double top, double y0, double y1,
            double pillar, int32_t lower, int32_t body, int32_t window, int32_t stripe = -1) {
  double x = s * half;
  std::vector<double> zs = {-w, -w + 0.8, -pillar, pillar, w - 0.8, w};
  std::vector<double> ys = {kFloor, y0, y1, top};
  if (stripe >= 0) ys = {kFloor, y0 - 1.0, y0, y1, top};
  int32_t windowRow = stripe >= 0 ? 2 : 1;
  Panel(mesh, {x, 0, 0}, {0, 0, 1}, {0, 1, 0}, zs, ys, {s, 0, 0}, [&](int32_t r, int32_t c) {
    if (r == windowRow) return (c == 1 || c == 3) ? window : body;
    if (r > windowRow) return body;
    if (stripe >= 0 && r == 1) return stripe;
    return lower;
  });
}

void Lamps(Mesh& mesh, double x, double s, double y, double z, int32_t m) {
  for (double side : {-1.0, 1.0}) Disc(mesh, {x + s * 0.05, y, side * z}, {s, 0, 0}, 0.8, 6, m);
}

// A thin bar from a to b (in the x-y plane), `thick` across in y and `wide` across in z.
void Bar(Mesh& mesh, V3 a, V3 b, double thick, double wide, int32_t m, uint32_t sides) {
  V3 u = Normalised(b - a);
  V3 w{0, 0, 1};
  V3 v = Normalised(Cross(w, u));
  double len = std::sqrt(Dot(b - a, b - a));
  OrientedBox(mesh, (a + b) * 0.5, u, v, w, {len / 2, thick / 2, wide / 2}, m, sides);
}

void Pantograph(Mesh& mesh, double x, double roof, int32_t frame, int32_t insulator) {
  Box(mesh, {x - 3.0, roof, -2.5}, {x + 3.0, roof + 0.9, 2.5}, insulator);
  const uint32_t four = kMinusY | kPlusY | kMinusZ | kPlusZ;
  V3 base{x - 2.5, roof + 0.9, 0}, knee{x + 2.0, roof + 3.6, 0}, head{x - 0.5, roof + 6.4, 0};
  Bar(mesh, base, knee, 0.45, 2.4, frame, four);
  Bar(mesh, knee, head, 0.4, 2.0, frame, four);
  Box(mesh, {head.x - 0.5, head.y, -4.2}, {head.x + 0.5, head.y + 0.5, 4.2}, frame,
      kMinusX | kPlusX | kPlusY | kMinusZ | kPlusZ);
}

struct BoxCab {
  double half;
  int32_t bogies;  // 2 or 3
  std::array<double, 3> bodyColour, frontColour;
  bool stripe;         // a pale band under the windows, round the body
  double sideRowFrom;  // the engine room's small side windows lie within +-sideRowFrom
};

Model BoxCabLocomotive(const BoxCab& spec) {
  Model model;
  Common c = AddCommon(model);
  int32_t body =
      model.AddMaterial(Plain("body", spec.bodyColour[0], spec.bodyColour[1], spec.bodyColour[2]));
  int32_t front = model.AddMaterial(
      Plain("front", spec.frontColour[0], spec.frontColour[1], spec.frontColour[2]));
  Material glass = Plain("window", 0.10, 0.13, 0.19);
  glass.specular = 0.8;
  glass.power = 40;
  int32_t window = model.AddMaterial(glass);
  int32_t roof = model.AddMaterial(Plain("roof", 0.52, 0.53, 0.55));
  int32_t stripe = spec.stripe ? model.AddMaterial(Plain("stripe", 0.88, 0.88, 0.86)) : -1;
  Material head = Plain("headlight", 1.0, 0.95, 0.75);
  head.emissive = 0.9;
  int32_t headlight = model.AddMaterial(head);
  Material tail = Plain("taillight", 0.8, 0.1, 0.08);
  tail.emissive = 0.6;
  int32_t taillight = model.AddMaterial(tail);

  Mesh mesh;
  mesh.name = "locomotive";
  const double half = spec.half - 1.2;  // the body; couplers stand out beyond it
  const double w = 6.5, top = 17.5, y0 = 12.0, y1 = 15.2;
  for (double s : {-1.0, 1.0}) {
    // Cab door windows near each end, then a row of small windows along the engine room.
    std::vector<double> cuts = {-half + 3.0, -half + 5.5};
    for (double x = -spec.sideRowFrom; x + 3.0 <= spec.sideRowFrom + 0.01; x += 5.0) {
      cuts.push_back(x);
      cuts.push_back(x + 3.0);
    }
    cuts.push_back(half - 5.5);
    cuts.push_back(half - 3.0);
    Side(mesh, half, w, s, top, y0, y1, cuts, body, window, stripe);
    CabEnd(mesh, half, w, s, top, y0, y1, 0.5, front, body, window, stripe);
  }
  Roof(mesh, half, w, top, 5.2, 1.0, roof);
  Lamps(mesh, half, 1.0, 8.5, 4.2, headlight);
  Lamps(mesh, -half, -1.0, 8.5, 4.2, taillight);
  Underframe(mesh, c, spec.half);
  if (spec.bogies == 3) {
    for (double x : {-half * 0.66, 0.0, half * 0.66}) Bogie(mesh, c, x, 5.5);
  } else {
    for (double x : {-half * 0.55, half * 0.55}) Bogie(mesh, c, x, 6.0);
  }
  for (double x : {-half * 0.5, half * 0.5}) Pantograph(mesh, x, top + 1.0, c.running, roof);
  model.objects.push_back(mesh);
  return model;
}

Model Dd51() {
  Model model;
  Common c = AddCommon(model);
  int32_t body = model.AddMaterial(Plain("body", 0.86, 0.33, 0.18));
  int32_t band = model.AddMaterial(Plain("band", 0.70, 0.71, 0.72));
  int32_t roof = model.AddMaterial(Plain("cab_roof", 0.86, 0.86, 0.84));
  int32_t grille = model.AddMaterial(Plain("grille", 0.20, 0.20, 0.21));
  Material glass = Plain("window", 0.10, 0.13, 0.19);
  glass.specular = 0.8;
  glass.power = 40;
  int32_t window = model.AddMaterial(glass);
  Material head = Plain("headlight", 1.0, 0.95, 0.75);
  head.emissive = 0.9;
  int32_t headlight = model.AddMaterial(head);

  Mesh mesh;
  mesh.name = "locomotive";
  const double half = kDd51Length / 2 - 1.2;
  // Running board along the whole length.
  Box(mesh, {-half, 5.0, -6.8}, {half, 6.4, 6.8}, c.running,
      kMinusX | kPlusX | kPlusY | kMinusZ | kPlusZ);
  // The two hoods, lower and narrower than the cab, grey band at their foot.
  const double cab = 7.0, hw = 4.6, hoodTop = 14.0;
  for (double s : {-1.0, 1.0}) {
    double x0 = s * cab, x1 = s * (half - 0.8);
    double lo = std::min(x0, x1), hi = std::max(x0, x1);
    for (double zs : {-1.0, 1.0}) {
      double z = zs * hw;
      mesh.QuadToward({lo, 6.4, z}, {hi, 6.4, z}, {hi, 8.4, z}, {lo, 8.4, z}, {0, 0, zs}, band);
      mesh.QuadToward({lo, 8.4, z}, {hi, 8.4, z}, {hi, hoodTop, z}, {lo, hoodTop, z}, {0, 0, zs},
                      body);
    }
    // Hood top with a radiator grille in its middle third.
    double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    Panel(mesh, {0, hoodTop, 0}, {1, 0, 0}, {0, 0, 1}, {lo, a, b, hi}, {-hw, hw}, {0, 1, 0},
          [&](int32_t, int32_t col) { return col == 1 ? grille : body; });
    // Nose: band, body, headlights.
    double x = s * (half - 0.8);
    EndFace(mesh, x, s, -hw, hw, 6.4, 8.4, band);
    EndFace(mesh, x, s, -hw, hw, 8.4, hoodTop, body);
    Lamps(mesh, x, s, 11.5, 2.6, headlight);
    // Exhaust stack on the hood near the cab.
    double sx = s * (cab + 5.0);
    Box(mesh, {sx - 1.0, hoodTop, -1.0}, {sx + 1.0, hoodTop + 1.6, 1.0}, grille,
        kMinusX | kPlusX | kPlusY | kMinusZ | kPlusZ);
  }
  // The cab in the middle, full width and tall, windows all round above the hoods.
  const double cw = 6.5, cabTop = 18.5, wy0 = 14.8, wy1 = 17.6;
  for (double s : {-1.0, 1.0}) {
    Side(mesh, cab, cw, s, cabTop, wy0, wy1, {-5.0, -0.6, 0.6, 5.0}, body, window, band);
    CabEnd(mesh, cab, cw, s, cabTop, wy0, wy1, 0.6, body, body, window);
  }
  Roof(mesh, cab, cw, cabTop, 5.0, 0.9, roof);
  Underframe(mesh, c, kDd51Length / 2, 5.2);
  for (double x : {-half * 0.62, half * 0.62}) Bogie(mesh, c, x, 6.0);
  Bogie(mesh, c, 0.0, 4.5, 6);  // the small carrying bogie under the cab
  model.objects.push_back(mesh);
  return model;
}

// Covered van (kasha1): a brown box with sliding doors and an arched roof.
Model CoveredVan() {
  Model model;
  Common c = AddCommon(model);
  int32_t body = model.AddMaterial(Plain("body", 0.45, 0.24, 0.14));
  int32_t door = model.AddMaterial(Plain("door", 0.34, 0.18, 0.11));
  int32_t roof = model.AddMaterial(Plain("roof", 0.30, 0.29, 0.28));
  Mesh mesh;
  mesh.name = "van";
  const double half = kShortCarLength / 2 - 1.2, w = 6.0, top = 15.5;
  for (double s : {-1.0, 1.0}) {
    Panel(mesh, {0, 0, s * w}, {1, 0, 0}, {0, 1, 0}, {-half, -4.0, 4.0, half}, {kFloor, top},
          {0, 0, s}, [&](int32_t, int32_t col) { return col == 1 ? door : body; });
    EndFace(mesh, s * half, s, -w, w, kFloor, top, body);
  }
  Roof(mesh, half, w, top, 3.6, 1.6, roof);
  Underframe(mesh, c, kShortCarLength / 2);
  for (double x : {-10.5, 10.5}) Bogie(mesh, c, x, 4.5);
  model.objects.push_back(mesh);
  return model;
}

// A tank car: deck, a barrel in sections (so a band can have its own colour), a dome, and
// bogies at +-bogieX.
void TankCar(Model& model, const Common& c, double length, double radius,
             const std::vector<std::pair<double, int32_t>>& cuts, int32_t barrelSides, int32_t dome,
             double bogieX) {
  Mesh mesh;
  mesh.name = "tank";
  const double half = length / 2 - 1.2, cy = kFloor + 0.6 + radius;
  Box(mesh, {-half, 4.2, -5.4}, {half, kFloor + 0.5, 5.4}, c.running,
      kMinusX | kPlusX | kPlusY | kMinusZ | kPlusZ);
  double from = -(half - 0.8);
  for (size_t i = 0; i < cuts.size(); ++i) {
    double to = cuts[i].first;
    Cylinder(mesh, {from, cy, 0}, {to, cy, 0}, radius, barrelSides, cuts[i].second, i == 0,
             i + 1 == cuts.size(), 0.0);
    from = to;
  }
  Cylinder(mesh, {0, cy + radius - 0.5, 0}, {0, cy + radius + 1.4, 0}, 1.8, 6, dome, false, true);
  Underframe(mesh, c, length / 2, 5.0);
  for (double x : {-bogieX, bogieX}) Bogie(mesh, c, x, bogieX > 20 ? 5.0 : 4.5);
  model.objects.push_back(mesh);
}

// Open wagon (kasha3): low green sides round a load of gravel.
Model OpenWagon() {
  Model model;
  Common c = AddCommon(model);
  int32_t body = model.AddMaterial(Plain("body", 0.20, 0.36, 0.30));
  int32_t load = model.AddMaterial(Plain("gravel", 0.62, 0.60, 0.55));
  Mesh mesh;
  mesh.name = "wagon";
  const double half = kShortCarLength / 2 - 1.2, w = 6.0, top = 11.5, t = 0.6;
  // Outer walls, their top rims and the inner walls seen from above.
  Box(mesh, {-half, kFloor, -w}, {half, top, w}, body, kMinusX | kPlusX | kMinusZ | kPlusZ);
  for (double s : {-1.0, 1.0}) {
    mesh.QuadToward({-half, top, s * w}, {half, top, s * w}, {half, top, s * (w - t)},
                    {-half, top, s * (w - t)}, {0, 1, 0}, body);
    mesh.QuadToward({s * half, top, -w + t}, {s * (half - t), top, -w + t},
                    {s * (half - t), top, w - t}, {s * half, top, w - t}, {0, 1, 0}, body);
    mesh.QuadToward({-half + t, 9.5, s * (w - t)}, {half - t, 9.5, s * (w - t)},
                    {half - t, top, s * (w - t)}, {-half + t, top, s * (w - t)}, {0, 0, -s}, body);
    mesh.QuadToward({s * (half - t), 9.5, -w + t}, {s * (half - t), 9.5, w - t},
                    {s * (half - t), top, w - t}, {s * (half - t), top, -w + t}, {-s, 0, 0}, body);
  }
  // The heap: a low ridge along the car.
  double ht = half - t, wt = w - t;
  for (double s : {-1.0, 1.0}) {
    mesh.QuadToward({-ht, 9.5, s * wt}, {ht, 9.5, s * wt}, {ht - 2, 11.8, 0}, {-ht + 2, 11.8, 0},
                    {0, 1, s}, load);
    mesh.TriangleToward({s * ht, 9.5, -wt}, {s * ht, 9.5, wt}, {s * (ht - 2), 11.8, 0}, {s, 1, 0},
                        load);
  }
  Underframe(mesh, c, kShortCarLength / 2);
  for (double x : {-10.5, 10.5}) Bogie(mesh, c, x, 4.5);
  model.objects.push_back(mesh);
  return model;
}

// Container flat (kasha4): a long deck carrying three containers.
Model ContainerFlat() {
  Model model;
  Common c = AddCommon(model);
  int32_t deck = model.AddMaterial(Plain("deck", 0.28, 0.28, 0.30));
  int32_t box = model.AddMaterial(Plain("container", 0.66, 0.27, 0.21));
  int32_t doors = model.AddMaterial(Plain("container_doors", 0.55, 0.22, 0.17));
  Mesh mesh;
  mesh.name = "flat";
  const double half = kLongCarLength / 2 - 1.2;
  Box(mesh, {-half, 4.2, -6.0}, {half, 6.0, 6.0}, deck,
      kMinusX | kPlusX | kPlusY | kMinusZ | kPlusZ);
  for (double cx : {-24.0, 0.0, 24.0}) {
    Box(mesh, {cx - 11.3, 6.0, -5.6}, {cx + 11.3, 17.0, 5.6}, box,
        kPlusY | kMinusZ | kPlusZ | kMinusX);
    EndFace(mesh, cx + 11.3, 1.0, -5.6, 5.6, 6.0, 17.0, doors);
  }
  Underframe(mesh, c, kLongCarLength / 2);
  for (double x : {-28.0, 28.0}) Bogie(mesh, c, x, 5.0);
  model.objects.push_back(mesh);
  return model;
}

}  // namespace

Model CarModel(const std::string& name) {
  if (name == "ef65") {
    return BoxCabLocomotive(
        {kEf65Length / 2, 3, {0.16, 0.32, 0.66}, {0.90, 0.84, 0.66}, false, 17.0});
  }
  if (name == "ed75") {
    return BoxCabLocomotive(
        {kEd75Length / 2, 2, {0.72, 0.19, 0.22}, {0.72, 0.19, 0.22}, true, 12.0});
  }
  if (name == "dd51") return Dd51();
  if (name == "kasha1") return CoveredVan();
  if (name == "kasha2") {
    Model model;
    Common c = AddCommon(model);
    int32_t barrel = model.AddMaterial(Plain("barrel", 0.10, 0.10, 0.11));
    TankCar(model, c, kShortCarLength, 4.6, {{kShortCarLength / 2 - 2.0, barrel}}, 10, barrel,
            10.5);
    return model;
  }
  if (name == "kasha3") return OpenWagon();
  if (name == "kasha4") return ContainerFlat();
  if (name == "kasha5") {
    Model model;
    Common c = AddCommon(model);
    int32_t barrel = model.AddMaterial(Plain("barrel", 0.74, 0.76, 0.78));
    int32_t band = model.AddMaterial(Plain("band", 0.15, 0.30, 0.65));
    double e = kLongCarLength / 2 - 2.0;
    TankCar(model, c, kLongCarLength, 5.4, {{-3.0, barrel}, {3.0, band}, {e, barrel}}, 12, barrel,
            28.0);
    return model;
  }
  return {};
}

}  // namespace datagen
