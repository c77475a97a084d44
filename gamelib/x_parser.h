// DirectX text model (.x) parser: bytes in, ModelData out. Internal to the library.
#pragma once

#include <string>
#include <string_view>

#include "model_data.h"

namespace gamelib {

// false, with a one-line reason in `error`, when the bytes are not a text .x model this parser
// can use. `path` is the file's path, used to resolve texture names beside it.
bool ParseX(std::string_view bytes, const std::string& path, ModelData& out, std::string& error);

}  // namespace gamelib
