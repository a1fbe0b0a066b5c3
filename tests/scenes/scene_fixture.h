#pragma once
// A machine for running a scene without the sound card: every vertical retrace stands in for
// the sound interrupt and raises frame_ready, counting the frames the scene waited for. Strict
// pacing, so each wait_frame of the scene ends at exactly one retrace.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "tests/support/run_command.h"

namespace scenes_test {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

class SceneRun : public pc::HostSink {
 public:
  // heap_paragraphs: a far heap of that size instead of all of conventional memory.
  explicit SceneRun(uint16_t heap_paragraphs = 0)
      : dir_(std::filesystem::temp_directory_path() / ("tumka_scenes_" + test_support::test_id())) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pc::MachineConfig config;
    config.data_dir = dir_;
    if (heap_paragraphs != 0)
      config.heap_end_seg = uint16_t(config.heap_first_seg + heap_paragraphs);
    machine_ = std::make_unique<pc::Machine>(config);
    binding_ = std::make_unique<pc::MachineBinding>(*machine_);
    machine_->set_host(this);
    fast_machine = 1;
    set_word(frame_ready.address(), 1);
    song_pos = 0;
  }
  ~SceneRun() override { std::filesystem::remove_all(dir_); }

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
    if (machine_->memory.read16(frame_ready.address()) == 0) {
      ++frames;
      if (at_frame) at_frame(frames);
      retraces_since_frame = 0;
    } else {
      ++retraces_since_frame;
      if (at_other_retrace) at_other_retrace();
    }
    set_word(frame_ready.address(), 1);
  }

  pc::Machine& machine() { return *machine_; }
  // song_pos as the sequencer writes it: a plain store, costing the foreground nothing.
  void set_song_pos(int16_t pos) { set_word(song_pos.address(), uint16_t(pos)); }
  void press_key(uint8_t ascii) { machine_->bios.push_key(ascii, 0x1E); }
  void write_file(const std::string& name, const Bytes& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  uint16_t start_address() const {
    return uint16_t(machine_->vga.crtc[0x0C] << 8 | machine_->vga.crtc[0x0D]);
  }
  Rgb dac(int index) const { return machine_->vga.dac_entry(index); }

 private:
  void set_word(pc::FarPtr at, uint16_t value) { machine_->memory.write16(at, value); }
  std::filesystem::path dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::MachineBinding> binding_;
};

// The colour of palette entry i in the test pictures, as 6-bit components: never black.
inline Rgb picture_colour(int i) {
  return {uint8_t(1 + i % 62), uint8_t(1 + (i / 2) % 62), uint8_t(62 - i % 61)};
}
// The test pictures' pixels: never colour 0, and different along and across the rows.
inline uint8_t picture_pixel(int x, int y) {
  return uint8_t(1 + (3 * x + 7 * y) % 255);
}

// A 320 x 200 IFF picture of those colours and pixels, the body as literal runs of 128 bytes.
inline Bytes test_picture() {
  Bytes f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'C', 'M', 'A', 'P', 0, 0, 3, 0};
  for (int i = 0; i < 256; ++i)
    for (uint8_t c : picture_colour(i)) f.push_back(uint8_t(4 * c));
  f.insert(f.end(), {'B', 'O', 'D', 'Y', 0, 0, 0xFA, 0});
  for (int at = 0; at < 64000; at += 128) {
    f.push_back(127);
    for (int i = at; i < at + 128; ++i) f.push_back(picture_pixel(i % 320, i / 320));
  }
  return f;
}

}  // namespace scenes_test
