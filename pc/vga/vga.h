#pragma once
// The VGA: sequencer, graphics controller, CRT controller, DAC and input status registers, four
// 64 KiB planes behind the A000h window, the BIOS mode sets 03h and 13h, the 70.086 Hz frame
// timing (25.175 MHz dot clock, 800 dots by 449 lines) and the renderer that turns registers and
// planes into the displayed picture.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

enum class DisplayMode { text, mode13h, unchained };

// One displayed frame: 320 pixels by 400 scan lines, 24-bit RGB, top line first.
struct FrameImage {
  static constexpr int width = 320, height = 400;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(width * height * 3, 0);
};

// What the display showed in the frame that ended at a vertical retrace.
struct FrameInfo {
  uint64_t number = 0;  // retraces since power-on, counted from 0
  Nanos at = 0;         // virtual time of the retrace start
  DisplayMode mode = DisplayMode::text;
  uint16_t start = 0;    // CRTC start address the frame was shown with
  uint8_t max_scan = 0;  // CRTC 09h bits 0-4
};

class Vga : public PortDevice, public VideoWindow, public EventSource {
 public:
  // Frame timing.
  static constexpr int64_t dot_clock_hz = 25'175'000;
  static constexpr int dots_per_line = 800;
  static constexpr int lines_per_frame = 449;
  static constexpr int retrace_first_line = 412, retrace_lines = 2;

  explicit Vga(Clock& clock);

  // PortDevice: 3C0h-3DFh.
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  // VideoWindow: A000:0000-FFFF through chain-4 or the map mask / read map.
  uint8_t read(uint16_t offset) override;
  void write(uint16_t offset, uint8_t value) override;
  // EventSource: vertical retrace start and end.
  Nanos next_event() const override;
  void on_event(Nanos at) override;

  // BIOS int 10h AH=00h: the standard register values of mode 03h or 13h, video memory cleared.
  void bios_set_mode(uint8_t mode);

  // Called at the start of every vertical retrace with the frame that just ended.
  void set_frame_listener(std::function<void(const FrameInfo&)> listener) {
    frame_listener_ = std::move(listener);
  }
  // The frame that just ended, as the display showed it (call from the listener).
  void render(FrameImage& out) const;

  bool in_vertical_retrace(Nanos t) const;
  DisplayMode mode() const;
  uint8_t plane_byte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
  // DAC entry as 6-bit components.
  std::array<uint8_t, 3> dac_entry(int index) const;

  // Register files, readable by tests.
  std::array<uint8_t, 8> seq{};
  std::array<uint8_t, 9> gc{};
  std::array<uint8_t, 25> crtc{};

 private:
  Clock& clock_;
  std::function<void(const FrameInfo&)> frame_listener_;
  std::array<std::vector<uint8_t>, 4> planes_;
  std::array<uint8_t, 768> dac_{};
  // The implementation's own state (indices, DAC counters, latched start, timing) follows.
};

}  // namespace pc
