// Measures on screenshots for the end-to-end tests: how much of a region is one colour, how two
// pictures differ, where the white text is, and how far (or by what scale) the content of one
// picture has moved in the next. Everything works on testxvfb::Image; pixels outside an image
// count as missing, never as a colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "xvfb.h"

namespace e2e {

// A pixel rectangle, x0 <= x < x1, y0 <= y < y1.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
};

inline constexpr Rect kWholeWindow{0, 0, 1024, 768};

// Share (0..1) of the pixels in `r` within `tolerance` of `colour` in each channel.
double FractionNear(const testxvfb::Image& img, Rect r, std::array<int, 3> colour, int tolerance);
// Share (0..1) of the pixels in `r` that have the region's most common colour exactly: near 1
// over plain ground or sky, low where a model stands in front of it.
double DominantColourShare(const testxvfb::Image& img, Rect r);
// Mean over the pixels of `r` of the largest channel difference between the two pictures
// (0..255). The pictures must have the same size; 255 otherwise.
double MeanDifference(const testxvfb::Image& a, const testxvfb::Image& b, Rect r);
// Pixels of `r` whose largest channel difference exceeds `threshold`, leaving out `hole`.
int ChangedPixels(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, int threshold,
                  Rect hole = {});
// Mean difference between two regions of one picture of the same size: `r` and `r` moved by
// (dx, dy).
double MeanDifferenceWithin(const testxvfb::Image& img, Rect r, int dx, int dy);

// The near-white pixels of `r` (every channel at least `floor`): one byte per pixel, row by
// row, 1 where white. Text drawn in white shows as the same mask over any dark background.
std::vector<uint8_t> WhiteMask(const testxvfb::Image& img, Rect r, int floor = 180);
int CountSet(const std::vector<uint8_t>& mask);
// Pixels where two masks of the same size disagree.
int MaskDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// How far the content of `a` has moved in `b`, in pixels along x (horizontal true) or y:
// the shift d in [-maxShift, maxShift] for which b(p + d) matches a(p) best over `r`.
// `scoreOut`, when given, receives the best match's mean difference.
int EstimateShift(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, bool horizontal,
                  int maxShift, double* scoreOut = nullptr);
// The scale s in [lowest, highest] for which b(c + s (p - c)) matches a(p) best over `r`, with
// c the picture's centre (512, 384): below 1 when the content of `a` has shrunk towards the
// middle in `b` (the camera went further away).
double EstimateScale(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, double lowest,
                     double highest);

// Writes the picture as a binary PPM, for looking at what a failing test saw.
bool SavePicture(const testxvfb::Image& img, const std::string& path);

}  // namespace e2e
