// Measures on screenshots for the end-to-end tests.
#include "picture_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace e2e {
namespace {

// Compares screenshots pixel by pixel and reduces them to single numbers: shares of a colour, mean
// differences, counts, and the shift or scale that best lines up two pictures. Regions are cut to
// the image first or rejected, since PixelAt reads without a bounds check. The two estimators work
// on grey copies at half size from Halve, try each candidate in turn and keep the one with the
// lowest mean difference. Unusable input gives a marker value that differs from function to
// function.
Rect Clip(const testxvfb::Image& img, Rect r) {
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, img.width);
  r.y1 = std::min(r.y1, img.height);
  if (r.x1 < r.x0) r.x1 = r.x0;
  if (r.y1 < r.y0) r.y1 = r.y0;
  return r;
}

// The right and bottom edges are outside, so a default Rect holds no pixel and ChangedPixels with
// its default hole skips nothing.
bool Inside(Rect r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// Three bytes per pixel, row by row: in a picture 1024 wide, (2, 1) starts at byte (1024 + 2) * 3
// = 3078. x and y must lie inside the image.
const uint8_t* PixelAt(const testxvfb::Image& img, int x, int y) {
  return &img.rgb[(static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                   static_cast<size_t>(x)) *
                  3];
}

int LargestChannelDifference(const uint8_t* p, const uint8_t* q) {
  // The bytes are promoted to int before subtracting, so 10 - 250 is -240 and not a wrapped value.
  return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

// Grey levels at half resolution: matching on 512 x 384 is four times quicker and the shifts
// and scales measured are coarse anyway.
struct Grey {
  int width = 0, height = 0;
  std::vector<float> v;
  float At(int x, int y) const {
    return v[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Each output value is the mean brightness of a 2 x 2 block, on a 0..255 scale. An odd last row or
// column is dropped, which keeps 2 * x + 1 and 2 * y + 1 inside the image.
Grey Halve(const testxvfb::Image& img) {
  Grey g;
  g.width = img.width / 2;
  g.height = img.height / 2;
  g.v.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      float sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = PixelAt(img, 2 * x + dx, 2 * y + dy);
          sum += 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
        }
      }
      g.v[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] = sum / 4;
    }
  }
  return g;
}

}  // namespace

double FractionNear(const testxvfb::Image& img, Rect r, std::array<int, 3> colour, int tolerance) {
  r = Clip(img, r);
  long near = 0, all = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const uint8_t* p = PixelAt(img, x, y);
      ++all;
      if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
          std::abs(p[2] - colour[2]) <= tolerance) {
        ++near;
      }
    }
  }
  // A region wholly outside the image has no pixels and gives 0 instead of a division by zero.
  return all ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
}

double DominantColourShare(const testxvfb::Image& img, Rect r) {
  r = Clip(img, r);
  std::unordered_map<uint32_t, long> counts;
  long all = 0, top = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const uint8_t* p = PixelAt(img, x, y);
      const uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      // The maximum is kept up to date while counting, so no second pass over the map is needed.
      top = std::max(top, ++counts[key]);
      ++all;
    }
  }
  return all ? static_cast<double>(top) / static_cast<double>(all) : 0.0;
}

double MeanDifference(const testxvfb::Image& a, const testxvfb::Image& b, Rect r) {
  // The largest possible difference, so pictures that cannot be compared never pass as similar.
  if (a.width != b.width || a.height != b.height || a.Empty()) return 255.0;
  r = Clip(a, r);
  double sum = 0;
  long n = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      sum += LargestChannelDifference(PixelAt(a, x, y), PixelAt(b, x, y));
      ++n;
    }
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

int ChangedPixels(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, int threshold,
                  Rect hole) {
  // -1 cannot be mistaken for a count; 0 means that nothing changed.
  if (a.width != b.width || a.height != b.height || a.Empty()) return -1;
  r = Clip(a, r);
  int changed = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      if (Inside(hole, x, y)) continue;
      if (LargestChannelDifference(PixelAt(a, x, y), PixelAt(b, x, y)) > threshold) ++changed;
    }
  }
  return changed;
}

double MeanDifferenceWithin(const testxvfb::Image& img, Rect r, int dx, int dy) {
  Rect moved{r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
  // Clipping must leave both rectangles at full size. A partly hidden one is refused, since its
  // pixels would no longer pair up one to one.
  if (img.Empty() || Clip(img, r).Width() != r.Width() || Clip(img, r).Height() != r.Height() ||
      Clip(img, moved).Width() != r.Width() || Clip(img, moved).Height() != r.Height()) {
    return 255.0;
  }
  double sum = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      sum += LargestChannelDifference(PixelAt(img, x, y), PixelAt(img, x + dx, y + dy));
    }
  }
  return sum / (static_cast<double>(r.Width()) * r.Height());
}

// The region is not clipped, so the mask's length depends on r alone and masks of equal regions
// can be compared index by index.
std::vector<uint8_t> WhiteMask(const testxvfb::Image& img, Rect r, int floor) {
  std::vector<uint8_t> mask;
  mask.reserve(static_cast<size_t>(std::max(r.Width(), 0)) *
               static_cast<size_t>(std::max(r.Height(), 0)));
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const std::array<int, 3> p = img.At(x, y);
      mask.push_back(p[0] >= floor && p[1] >= floor && p[2] >= floor ? 1 : 0);
    }
  }
  return mask;
}

int CountSet(const std::vector<uint8_t>& mask) {
  return static_cast<int>(std::count(mask.begin(), mask.end(), uint8_t{1}));
}

int MaskDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Masks of different sizes count as entirely different, so a test for a small difference fails.
  if (a.size() != b.size()) return std::numeric_limits<int>::max();
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ;
}

// Slides the region over b one half-size pixel at a time and scores each shift by the mean grey
// difference. The result is therefore even: with maxShift 41, limit is 20 and the answers run from
// -40 to 40 in steps of 2.
int EstimateShift(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, bool horizontal,
                  int maxShift, double* scoreOut) {
  if (a.Empty() || a.width != b.width || a.height != b.height) return 0;
  const Grey ga = Halve(a), gb = Halve(b);
  const Rect h{r.x0 / 2, r.y0 / 2, r.x1 / 2, r.y1 / 2};
  const int limit = maxShift / 2;
  double best = std::numeric_limits<double>::max();
  int bestShift = 0;
  const int x0 = std::max(h.x0, 0), x1 = std::min(h.x1, ga.width);
  const int y0 = std::max(h.y0, 0), y1 = std::min(h.y1, ga.height);
  // From no shift outwards, so that among equal matches (plain ground) the smallest wins.
  for (int k = 0; k <= 2 * limit; ++k) {
    // k = 0, 1, 2, 3, 4 gives d = 0, 1, -1, 2, -2.
    const int d = k % 2 ? (k + 1) / 2 : -(k / 2);
    // The part of the region whose shifted pixel lies inside b.
    const int ax0 = horizontal ? std::max(x0, -d) : x0;
    // With width 512 and d = 5 a region reaching the right edge ends at 507, as 507 + 5 would be
    // outside b; with d = -5 it starts at 5 instead.
    const int ax1 = horizontal ? std::min(x1, gb.width - d) : x1;
    const int ay0 = horizontal ? y0 : std::max(y0, -d);
    const int ay1 = horizontal ? y1 : std::min(y1, gb.height - d);
    if (ax1 <= ax0 || ay1 <= ay0) continue;
    const long n = static_cast<long>(ax1 - ax0) * (ay1 - ay0);
    // A shift must keep most of the region to count, or an edge strip would win by luck.
    if (n < static_cast<long>(h.Width()) * h.Height() / 3) continue;
    const int dx = horizontal ? d : 0, dy = horizontal ? 0 : d;
    double sum = 0;
    for (int y = ay0; y < ay1; ++y) {
      const float* pa = &ga.v[static_cast<size_t>(y) * static_cast<size_t>(ga.width)];
      const float* pb = &gb.v[static_cast<size_t>(y + dy) * static_cast<size_t>(gb.width)];
      float row = 0;
      for (int x = ax0; x < ax1; ++x) row += std::fabs(pa[x] - pb[x + dx]);
      sum += row;
    }
    const double score = sum / static_cast<double>(n);
    // Strictly less, or a later and larger shift would replace an equal match.
    if (score < best) {
      best = score;
      bestShift = d;
    }
  }
  // Stays at the largest double when no shift kept enough of the region; the returned shift is
  // then 0.
  if (scoreOut) *scoreOut = best;
  return bestShift * 2;
}

double EstimateScale(const testxvfb::Image& a, const testxvfb::Image& b, Rect r, double lowest,
                     double highest) {
  if (a.Empty() || a.width != b.width || a.height != b.height) return 0;
  const Grey ga = Halve(a), gb = Halve(b);
  const Rect h{r.x0 / 2, r.y0 / 2, r.x1 / 2, r.y1 / 2};
  const double cx = ga.width / 2.0, cy = ga.height / 2.0;
  double best = std::numeric_limits<double>::max(), bestScale = 1.0;
  // Adding 0.01 repeatedly gathers rounding error; the small allowance keeps `highest` itself
  // among the candidates.
  for (double s = lowest; s <= highest + 1e-9; s += 0.01) {
    double sum = 0;
    long n = 0;
    for (int y = std::max(h.y0, 0); y < std::min(h.y1, ga.height); ++y) {
      // Nearest pixel, measured from the centre: with cy = 192 and s = 0.9, row 92 maps to 192 -
      // 90 = 102.
      const int by = static_cast<int>(std::lround(cy + s * (y - cy)));
      if (by < 0 || by >= gb.height) continue;
      for (int x = std::max(h.x0, 0); x < std::min(h.x1, ga.width); ++x) {
        const int bx = static_cast<int>(std::lround(cx + s * (x - cx)));
        if (bx < 0 || bx >= gb.width) continue;
        sum += std::fabs(ga.At(x, y) - gb.At(bx, by));
        ++n;
      }
    }
    // Scales that push most of the region out of b are skipped: over the whole window, s = 2 keeps
    // about a quarter, less than the third required.
    if (n < static_cast<long>(h.Width()) * h.Height() / 3) continue;
    const double score = sum / static_cast<double>(n);
    if (score < best) {
      best = score;
      bestScale = s;
    }
  }
  // 1.0 also when no scale kept enough pixels, while unusable pictures give 0 above. Among equal
  // scores the lowest scale wins, as it is tried first.
  return bestScale;
}

bool SavePicture(const testxvfb::Image& img, const std::string& path) {
  if (img.Empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
  const bool ok = std::fwrite(img.rgb.data(), 1, img.rgb.size(), f) == img.rgb.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also reports errors from flushing buffered data.
  return std::fclose(f) == 0 && ok;
}

}  // namespace e2e
