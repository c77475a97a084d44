// Holds the frame loop to 60 frames a second in cycles of 60 frames.
#pragma once

// Sleeps away what is left of the current frame's share of its cycle and records when the
// frame ended. Called once per frame by the frame loop, after the controls, before window
// messages. The only reader of the clock and the only sleeper of the program.
void PaceFrame();

// Puts the pacing back to its state at program start (frame 0, nothing anchored). RunRailway
// calls it on entry so every run begins a fresh schedule; tests call it between cases.
void ResetFramePacing();
