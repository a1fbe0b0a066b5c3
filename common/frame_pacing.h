#pragma once
// Frame pacing: every scene calls wait_frame() once per frame. The sound interrupt sets
// frame_ready once per video frame; fast_machine (the viewer's answer) picks the rule.
#include "pc/clib.h"

// Strict (fast_machine = 1): clear frame_ready, then wait for a new interrupt run.
// Lenient (fast_machine = 0): wait for frame_ready, then clear it; a signal that came since the
// last call returns at once.
void wait_frame();

// How long wait_frame waits, in machine time, before it decides the frame signal is gone for
// good (the sound interrupt is not running) and throws FrameSignalLost.
inline constexpr pc::Nanos frame_signal_timeout = 5'000 * pc::ns_per_ms;

struct FrameSignalLost {};
