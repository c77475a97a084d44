// Refusal of a second running copy. (Placeholder until the platform service lands.)
#include "internal.h"

namespace gamelib {
bool AcquireSingleInstanceLock() { return true; }
void ReleaseSingleInstanceLock() {}
}  // namespace gamelib
