// Collision grids and segment tests. (Placeholder until the models service lands.)
#include "gamelib.h"

int32_t BuildCollisionGrid(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
SegmentHit TestSegment(int32_t, int32_t, Vec3, Vec3) { return {}; }
