#pragma once
// A machine for running a scene without the sound card: every vertical retrace stands in for
// the sound interrupt and raises frame_ready, counting the frames the scene waited for. Strict
// pacing, so each wait_frame of the scene ends at exactly one retrace.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "tests/support/picture_file.h"
#include "tests/support/test_machine.h"

namespace scenes_test {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

class SceneRun : public pc::HostSink {
 public:
  // heap_paragraphs: a far heap of that size instead of all of conventional memory.
  explicit SceneRun(uint16_t heap_paragraphs = 0)
      : t_(heap_paragraphs ? test_support::with_heap(heap_paragraphs) : pc::MachineConfig{}) {
    machine().set_host(this);
    fast_machine = 1;
    set_word(frame_ready.address(), 1);
    song_pos = 0;
  }

  // Called at the retrace that ends the scene's n-th wait_frame, before the scene goes on.
  std::function<void(int n)> at_frame;
  // Called at a retrace the scene did not wait for (it was busy, or waiting on song_pos).
  std::function<void()> at_other_retrace;
  int frames = 0;
  // Retraces since the end of the scene's last wait_frame (in at_frame: before this one).
  int retraces_since_frame = 0;
  // The frame that ended at this retrace (in the callbacks, machine().vga.render() shows it).
  pc::FrameInfo ended;

  void frame(const pc::FrameInfo& info) override {
    ended = info;
    if (machine().memory.read16(frame_ready.address()) == 0) {
      ++frames;
      if (at_frame) at_frame(frames);
      retraces_since_frame = 0;
    } else {
      ++retraces_since_frame;
      if (at_other_retrace) at_other_retrace();
    }
    set_word(frame_ready.address(), 1);
  }

  pc::Machine& machine() { return t_.machine(); }
  const pc::Machine& machine() const { return t_.machine(); }
  // song_pos as the sequencer writes it: a plain store, costing the foreground nothing.
  void set_song_pos(int16_t pos) { set_word(song_pos.address(), uint16_t(pos)); }
  void press_key(uint8_t ascii) { machine().bios.push_key(ascii, 0x1E); }
  void write_file(const std::string& name, const Bytes& bytes) const { t_.write_file(name, bytes); }
  uint16_t start_address() const {
    return uint16_t(machine().vga.crtc[0x0C] << 8 | machine().vga.crtc[0x0D]);
  }
  Rgb dac(int index) const { return machine().vga.dac_entry(index); }

 private:
  void set_word(pc::FarPtr at, uint16_t value) { machine().memory.write16(at, value); }
  test_support::TestMachine t_;
};

// The colour of palette entry i in the test pictures, as 6-bit components: never black.
inline Rgb picture_colour(int i) {
  return {uint8_t(1 + i % 62), uint8_t(1 + (i / 2) % 62), uint8_t(62 - i % 61)};
}
// The test pictures' pixels: never colour 0, and different along and across the rows.
inline uint8_t picture_pixel(int x, int y) {
  return uint8_t(1 + (3 * x + 7 * y) % 255);
}

// A 320 x 200 picture file of those colours (as 8-bit components) with the given pixels, by
// default the test pictures'.
inline Bytes test_picture(const std::function<uint8_t(int x, int y)>& pixel = picture_pixel) {
  Bytes colours;
  for (int i = 0; i < 256; ++i)
    for (uint8_t c : picture_colour(i)) colours.push_back(uint8_t(4 * c));
  return test_support::picture_file(8, colours, test_support::literal_runs(pixel));
}

}  // namespace scenes_test
