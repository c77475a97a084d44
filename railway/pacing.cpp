// Frame pacing. (Placeholder.)
#include "pacing.h"

void PaceFrame() {}
