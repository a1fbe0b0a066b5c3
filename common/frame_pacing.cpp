/*
 * Both pacing rules share one wait and differ in clearing frame_ready before or after it.
 */
#include "common/frame_pacing.h"

#include "common/data_segment.h"
#include "pc/clib.h"

FrameSignalWait awaited_frame_signal;

namespace {

void wait_until_frame_ready() {
  // Set before the first test, so even a wait that ends at once renews `since`.
  awaited_frame_signal = {true, pc::machine_time()};
  while (frame_ready != 1) pc::idle();
  awaited_frame_signal.waiting = false;
}

}  // namespace

void wait_frame() {
  if (fast_machine != 0) {
    frame_ready = 0;
    wait_until_frame_ready();
  } else {
    wait_until_frame_ready();
    frame_ready = 0;
  }
}
