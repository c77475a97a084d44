// The data generator is deterministic: run again into a fresh folder, it writes the very bytes
// the build put in the program's folder, for every file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Generator, WritesTheSameBytesOnEveryRun) {
  // The generator is built beside the tests, in the build's tools folder.
  const fs::path generator = fs::path(testpaths::RunDir()).parent_path() / "tools" / "datagen";
  ASSERT_TRUE(fs::exists(generator)) << generator;
  const fs::path fresh = fs::temp_directory_path() / ("datagen_test_" + std::to_string(getpid()));
  fs::remove_all(fresh);
  const std::string command = generator.string() + " " + fresh.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  size_t compared = 0;
  for (const char* folder : {"model", "sound"}) {
    for (const auto& entry : fs::directory_iterator(fresh / folder)) {
      const fs::path built = fs::path(testpaths::RunDir()) / folder / entry.path().filename();
      EXPECT_EQ(Bytes(entry.path()), Bytes(built)) << built;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 19u + 9u);  // 19 models, 9 sounds
  fs::remove_all(fresh);
}

}  // namespace
