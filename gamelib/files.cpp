// The file resolver: loose files and zip archives standing in for folders.
// (Placeholder until the files service lands.)
#include "gamelib.h"
#include "internal.h"

namespace gamelib {
bool ReadGameFile(std::string_view, std::vector<uint8_t>&) { return false; }
std::string ResolveBeside(std::string_view, std::string_view) { return {}; }
}  // namespace gamelib

int32_t SetArchiveExtension(const char16_t*) { return 0; }
