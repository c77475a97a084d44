// Shared by the data tests: the generated folder as the program sees it (the tests run in the
// program's folder, so the program's relative names resolve), and the layout's slot table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "gamelib.h"
#include "test_paths.h"

namespace datatest {

// Every test program here runs from the program's folder, where the build wrote the data.
class InRunDir : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(chdir(testpaths::RunDir()), 0) << testpaths::RunDir(); }
};

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline int32_t Load(const std::string& path) { return LoadModel(Wide(path).c_str()); }

struct Slot {
  int32_t slot, kind;
  float x, z;
};

// The layout the program builds: 48 pieces in two loops (every y is 0).
inline std::vector<Slot> LayoutSlots() {
  std::vector<Slot> slots = {{0, 7, 0, 0},        {1, 0, 200, 0},       {2, 0, -200, 0},
                             {3, 0, 400, 0},      {4, 2, 700, 200},     {5, 3, 700, 200},
                             {6, 5, -300, 200},   {7, 1, -500, 300},    {8, 1, -500, 500},
                             {9, 4, -300, 600},   {10, 3, -300, 600},   {11, 5, 100, 600},
                             {12, 6, 400, 400},   {13, 0, 600, 0},      {50, 2, 1700, -245},
                             {51, 3, 1700, -245}, {52, 4, -1300, -245}, {53, 5, -1300, -245}};
  for (int32_t i = 0; i < 15; ++i) {
    float x = static_cast<float>(i * 200 - 1200);
    slots.push_back({14 + i, 0, x, -45});
    slots.push_back({29 + i, 0, x, -445});
  }
  return slots;
}

}  // namespace datatest
