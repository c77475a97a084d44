// DirectX text model parser. (Placeholder until the X parser lands: every file is refused.)
#include "x_parser.h"

namespace gamelib {
bool ParseX(std::string_view, const std::string&, ModelData&, std::string& error) {
  error = "X models are not supported yet";
  return false;
}
}  // namespace gamelib
