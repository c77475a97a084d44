// Angles: the records keep degrees; the library and sine and cosine take radians, turned with
// pi as the 32-bit float so every part of the program rounds the same way.
#pragma once

constexpr float Pi = 3.1415927f;

// degrees * pi / 180, each step in 32-bit floats.
inline float Radians(float degrees) { return degrees * Pi / 180.0f; }
