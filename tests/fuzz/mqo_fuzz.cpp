// libFuzzer target: the MQO parser on arbitrary bytes, and a collision grid over whatever it
// accepts (so bad geometry reaches the grid too).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gamelib.h"
#include "internal.h"
#include "model_data.h"
#include "mqo_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto model = std::make_shared<gamelib::ModelData>();
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (gamelib::ParseMqo(bytes, "model/fuzz.mqo", *model, error)) {
    const int32_t handle = gamelib::AddModel(std::move(model));
    BuildCollisionGrid(handle, -1, 8, 2, 8);
    TestSegment(handle, -1, {0, 10, 0}, {0, -10, 0});
    gamelib::ModelsReset();
  }
  return 0;
}
