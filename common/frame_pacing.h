#pragma once
// Frame pacing: every scene calls wait_frame() once per frame. The sound interrupt sets
// frame_ready once per video frame; fast_machine (the viewer's answer) picks the rule.
//
// A wait that finds the frame signal not yet come notes, in `awaited_frame_signal`, that it
// waits and since when. The note lives in host memory and costs no machine time; nothing in the
// show reads it. It is there for a front-end: with the sound interrupt stopped the show would
// wait for ever, and only the front-end can say so and decide what to do.
#include "pc/nanos.h"

struct FrameSignalWait {
  bool waiting = false;
  pc::Nanos since = 0;  // machine time at which the wait began
};
extern FrameSignalWait awaited_frame_signal;

// Strict (fast_machine = 1): clear frame_ready, then wait for a new interrupt run.
// Lenient (fast_machine = 0): wait for frame_ready, then clear it; a signal that came since the
// last call returns at once.
void wait_frame();
