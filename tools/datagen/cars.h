// The eight car models: three locomotives (ef65, ed75, dd51) and five freight cars (kasha1 to
// kasha5). Each faces +x, with its origin at the middle of the car at rail height (y = 0);
// lengths leave a small gap at the spacings the trains are built with (60 and 38 units from a
// locomotive and between the short cars, 80 for the long ones).

#pragma once

#include <string>

#include "mesh.h"

namespace datagen {

// Buffer-to-buffer lengths, couplers included.
inline constexpr double kEf65Length = 80.0;
inline constexpr double kEd75Length = 76.0;
inline constexpr double kDd51Length = 82.0;
inline constexpr double kShortCarLength = 36.0;  // kasha1 to kasha3
inline constexpr double kLongCarLength = 76.0;   // kasha4 and kasha5

// name: "ef65", "ed75", "dd51", "kasha1" .. "kasha5"; an empty model for any other name.
Model CarModel(const std::string& name);

}  // namespace datagen
