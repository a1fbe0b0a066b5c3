#include "common/frame_pacing.h"

#include "common/data_segment.h"
#include "pc/clib.h"

namespace {

void wait_until_frame_ready() {
  const pc::Nanos give_up = pc::machine_time() + frame_signal_timeout;
  while (frame_ready != 1) {
    if (pc::machine_time() > give_up) throw FrameSignalLost{};
    pc::idle();
  }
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
