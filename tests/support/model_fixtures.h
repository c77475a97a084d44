// Small models written as MQO text for the library's tests and benchmarks: floors and
// track-like pieces given in world coordinates, written with the file's z = -world z and
// faces listed counter-clockwise seen from the front in world space (see mqo_parser.h).
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model_data.h"
#include "mqo_parser.h"

namespace fixtures {

struct Quad {
  std::array<std::array<float, 3>, 4> corners;  // world space, clockwise seen from the front
  int material = -1;
};

inline std::string Num(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

// One object of quads; `materials` plain coloured materials named m0, m1, ...
inline std::string MqoOfQuads(const std::vector<Quad>& quads, int materials = 0) {
  std::string s = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
  if (materials > 0) {
    s += "Material " + std::to_string(materials) + " {\r\n";
    for (int i = 0; i < materials; ++i) {
      s += "\t\"m" + std::to_string(i) + "\" col(1.000 0.500 0.250 1.000) dif(0.800)\r\n";
    }
    s += "}\r\n";
  }
  s += "Object \"obj1\" {\r\n\tvisible 15\r\n\tfacet 59.5\r\n";
  s += "\tvertex " + std::to_string(quads.size() * 4) + " {\r\n";
  for (const Quad& q : quads) {
    for (const auto& c : q.corners) {
      s += "\t\t" + Num(c[0]) + " " + Num(c[1]) + " " + Num(-c[2]) + "\r\n";
    }
  }
  s += "\t}\r\n\tface " + std::to_string(quads.size()) + " {\r\n";
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const std::size_t b = i * 4;
    // Clockwise in the world is the reverse order in the file.
    s += "\t\t4 V(" + std::to_string(b + 3) + " " + std::to_string(b + 2) + " " +
         std::to_string(b + 1) + " " + std::to_string(b) + ")";
    if (quads[i].material >= 0) s += " M(" + std::to_string(quads[i].material) + ")";
    s += "\r\n";
  }
  s += "\t}\r\n}\r\nEof\r\n";
  return s;
}

// An upward-facing floor over world x0..x1, z0..z1 at height y, cut into nx * nz quads.
inline std::vector<Quad> Floor(float x0, float x1, float z0, float z1, float y, int nx = 1,
                               int nz = 1) {
  std::vector<Quad> quads;
  for (int i = 0; i < nx; ++i) {
    for (int k = 0; k < nz; ++k) {
      const float a = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx);
      const float b = x0 + (x1 - x0) * static_cast<float>(i + 1) / static_cast<float>(nx);
      const float c = z0 + (z1 - z0) * static_cast<float>(k) / static_cast<float>(nz);
      const float d = z0 + (z1 - z0) * static_cast<float>(k + 1) / static_cast<float>(nz);
      // Seen from above (+z up the page, +x right): (a,c) -> (a,d) -> (b,d) -> (b,c) is
      // clockwise.
      quads.push_back({{{{a, y, c}, {a, y, d}, {b, y, d}, {b, y, c}}}});
    }
  }
  return quads;
}

// A box (all six faces outward) from lo to hi.
inline std::vector<Quad> Box(std::array<float, 3> lo, std::array<float, 3> hi) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  return {
      {{{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}},  // top, +y
      {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}},  // bottom, -y
      {{{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}}},  // front, -z
      {{{{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}}},  // back, +z
      {{{{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}}},  // left, -x
      {{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}},  // right, +x
  };
}

// A straight track-like piece along x over -100..100: a ballast bed, 14 sleepers and two
// rails, a few hundred triangles like the scene's pieces.
inline std::vector<Quad> TrackPiece() {
  std::vector<Quad> quads = Floor(-100, 100, -20, 20, 0, 8, 2);
  for (int i = 0; i < 14; ++i) {
    const float x = -97.0f + static_cast<float>(i) * 14.5f;
    auto sleeper = Box({x, 0, -15}, {x + 4, 1.5f, 15});
    quads.insert(quads.end(), sleeper.begin(), sleeper.end());
  }
  for (float z : {-8.0f, 7.0f}) {
    for (int i = 0; i < 10; ++i) {
      const float x = -100.0f + static_cast<float>(i) * 20.0f;
      auto rail = Box({x, 1.5f, z}, {x + 20, 3.5f, z + 1});
      quads.insert(quads.end(), rail.begin(), rail.end());
    }
  }
  return quads;
}

// Parses MQO text into a new model instance; -1 (with the reason printed) when it fails.
inline int32_t ModelFromMqo(const std::string& text, const std::string& path = "test.mqo") {
  auto data = std::make_shared<gamelib::ModelData>();
  std::string error;
  if (!gamelib::ParseMqo(text, path, *data, error)) {
    std::fprintf(stderr, "fixture model refused: %s\n", error.c_str());
    return -1;
  }
  return gamelib::AddModel(std::move(data));
}

}  // namespace fixtures
