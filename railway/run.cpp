// The program's entry: start-up, the frame loop and tear-down. (Placeholder until the run lands.)
#include "gamelib.h"

int32_t RunRailway(void*, void*, char*, int32_t) {
  if (StartLibrary() == -1) return -1;
  EndLibrary();
  return 0;
}
