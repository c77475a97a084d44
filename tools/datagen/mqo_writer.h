// Writes a model as Metasequoia text (.mqo): right-handed, so every z is negated, and the
// corner order kept, which is the order Metasequoia reads as the front in its own space.

#pragma once

#include <string>

#include "mesh.h"

namespace datagen {

std::string MqoText(const Model& model);

}  // namespace datagen
