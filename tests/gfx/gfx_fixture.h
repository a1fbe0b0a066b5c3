#pragma once
// The test machine as the loader tests use it: in mode 13h, with a recorder on the DAC's write
// ports.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "tests/support/test_machine.h"

namespace gfx_test {

using Bytes = std::vector<uint8_t>;

// The DAC's write side: index port 3C8h, data port 3C9h, the index advancing after every third
// component. Entries never written read as 77 in every component, so a test sees what changed.
class DacRecorder : public pc::PortDevice {
 public:
  static constexpr uint8_t untouched = 77;
  DacRecorder() { entries.fill({untouched, untouched, untouched}); }
  uint8_t in(uint16_t) override { return 0xFF; }
  void out(uint16_t port, uint8_t value) override {
    if (port == 0x3C8) {
      index_ = value;
      component_ = 0;
      return;
    }
    entries[index_][component_] = value;
    if (++component_ == 3) component_ = 0, index_ = uint8_t(index_ + 1);
  }
  std::array<std::array<uint8_t, 3>, 256> entries;
  bool all_untouched() const {
    for (const auto& e : entries)
      if (e != std::array<uint8_t, 3>{untouched, untouched, untouched}) return false;
    return true;
  }

 private:
  uint8_t index_ = 0;
  int component_ = 0;
};

// A machine for the loaders: in mode 13h, with the DAC's write ports recorded.
class Loader : public test_support::TestMachine {
 public:
  Loader() {
    set_mode13h();
    machine().ports.map(0x3C8, 0x3C9, &dac);
  }
  uint8_t screen(uint16_t offset) const {
    return pc::peekb(pc::FarPtr{offset, pc::memory_map::video_seg});
  }
  void fill_screen(uint8_t value) const {
    pc::far_memset(pc::FarPtr{0, pc::memory_map::video_seg}, value, 0xFFFF);
  }

  DacRecorder dac;
};

inline void append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}
inline void append(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}

}  // namespace gfx_test
