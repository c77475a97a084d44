// Holds the frame loop to 60 frames a second in cycles of 60 frames.
#pragma once

void PaceFrame();
