// The millisecond clock: a monotonic count in 31 bits, so it wraps after about 24.8 days.
#include <ctime>

#include "gamelib.h"

int32_t ReadClockMs(int32_t) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<int32_t>(ms & 0x7FFFFFFFu);
}
