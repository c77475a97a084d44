// libFuzzer target: the .x parser on arbitrary bytes; whatever it accepts is animated through
// every set, and given a collision grid, so bad keys and frames reach the pose code too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "x_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto model = std::make_shared<gamelib::ModelData>();
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (gamelib::ParseX(bytes, "model/fuzz.x", *model, error)) {
    const auto sets = static_cast<int32_t>(model->animations.size());
    const int32_t handle = gamelib::AddModel(std::move(model));
    for (int32_t s = 0; s < sets && s < 8; ++s) {
      const int32_t a = AttachAnimation(handle, s, -1, 0);
      SetAnimationTime(handle, a, 0.5f * GetAnimationLength(handle, a));
      SetAnimationTime(handle, a, 1e9f);
    }
    BuildCollisionGrid(handle, -1, 8, 2, 8);
    TestSegment(handle, -1, {0, 10, 0}, {0, -10, 0});
    gamelib::ModelsReset();
  }
  return 0;
}
