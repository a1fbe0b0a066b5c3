#pragma once
// The VGA: sequencer, graphics controller, CRT controller, DAC and input status registers, four
// 64 KiB planes behind the A000h window, the BIOS mode sets 03h and 13h, the 70.086 Hz frame
// timing (25.175 MHz dot clock, 800 dots by 449 lines) and the renderer that turns registers and
// planes into the displayed picture.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/vga_registers.h"

namespace pc {

enum class DisplayMode { text, mode13h, unchained };

// One displayed frame as the DAC sees it: 400 scan lines of DAC indices, top line first, and
// the 256 colours those indices showed (the DAC's 6-bit components widened to 8 bits, the PEL
// mask applied). The 256-colour modes give 320 pixels a line (each pixel two dots wide on the
// screen), text mode one per dot: 720 (80 cells of 9 dots) or 640 with 8-dot cells. Both fill
// the same 4:3 screen.
struct FrameImage {
  static constexpr int height = 400, max_width = 720;
  int width = 320;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(width) * height, 0);
  std::array<uint8_t, 768> palette{};  // R, G, B of each entry

  uint8_t index(int x, int line) const { return pixels[size_t(line) * size_t(width) + size_t(x)]; }
  const uint8_t* colour(uint8_t index) const { return &palette[size_t(index) * 3]; }
};

// What the display showed in the frame that ended at a vertical retrace.
struct FrameInfo {
  uint64_t number = 0;  // retraces since power-on, counted from 0
  Nanos at = 0;         // virtual time of the retrace start
  DisplayMode mode = DisplayMode::text;
  uint16_t start = 0;    // CRTC start address the frame was shown with
  uint8_t max_scan = 0;  // CRTC 09h bits 0-4
};

class Vga : public VgaRegisters, public PortDevice, public VideoWindow, public EventSource {
 public:
  static constexpr uint16_t first_port = 0x3C0, last_port = 0x3DF;
  // Frame timing.
  static constexpr int64_t dot_clock_hz = 25'175'000;
  static constexpr int dots_per_line = 800;
  static constexpr int lines_per_frame = 449;
  static constexpr int retrace_first_line = 412, retrace_lines = 2;
  // The active picture: 80 character clocks of 8 dots, 400 lines.
  static constexpr int active_dots = 640, active_lines = 400;

  explicit Vga(Clock& clock);
  // Back to the card as made (power-on: mode 03h, frame 0), its planes cleared where they are.
  void reset();

  // Virtual time at which frame `frame` begins (its first dot), exact for every frame.
  static Nanos frame_start(uint64_t frame);

  // PortDevice: 3C0h-3DFh.
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  // VideoWindow: A0000h-BFFFFh, of which the graphics controller's memory map decodes A0000h-
  // AFFFFh (graphics) or B8000h-BFFFFh (text); the planes through chain-4, odd/even or the map
  // mask and read map.
  uint8_t read(uint32_t offset) override;
  void write(uint32_t offset, uint8_t value) override;
  const VideoStores* stores() const override { return &stores_; }
  // EventSource: vertical retrace start and end.
  Nanos next_event() const override;
  void on_event(Nanos at) override;

  // BIOS int 10h AH=00h: the standard register values of mode 03h or 13h, video memory cleared
  // (03h: blanks of attribute 07h, and the 8x16 character set in plane 2). Other modes are not
  // supported and leave the card as it was.
  void bios_set_mode(uint8_t mode);

  // Called at the start of every vertical retrace with the frame that just ended.
  void set_frame_listener(std::function<void(const FrameInfo&)> listener) {
    frame_listener_ = std::move(listener);
  }
  // The frame that just ended, as the display showed it (call from the listener).
  void render(FrameImage& out) const;

  bool in_vertical_retrace(Nanos t) const;
  // Input status 1 (3DAh) at time t: bit 3 vertical retrace, bit 0 outside the active picture.
  uint8_t input_status(Nanos t) const;
  DisplayMode mode() const;
  uint8_t plane_byte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
  // Plane `plane` whole: 64 KiB, offset 0 first.
  std::span<const uint8_t> plane(int plane) const { return planes_[plane]; }
  // DAC entry as 6-bit components.
  std::array<uint8_t, 3> dac_entry(int index) const;

 private:
  // Time of the first dot of `dot`, counted from power-on; exact for every frame.
  static Nanos dot_time(int64_t dot);
  // The dot being shown at time t.
  static int64_t dot_at(Nanos t);

  // The write path of the sequencer's map mask and memory mode, kept in stores_.
  void update_stores();
  uint8_t dac_data_in();
  void dac_data_out(uint8_t value);
  void attribute_out(uint8_t value);
  void load_palette(const std::array<uint8_t, 768>& palette);
  void load_text_memory();
  // The plane offset a CPU access at window offset `offset` reaches, or -1 outside the window
  // the memory map decodes.
  int32_t plane_offset(uint32_t offset) const;
  int address_shift() const;  // character counter to plane offset: 2, 1 or 0 bits
  int lines_per_row() const;  // scan lines each memory row is shown on
  void render_graphics(FrameImage& out) const;
  void render_text(FrameImage& out) const;
  // The DAC index a text attribute's 4-bit colour shows, through the attribute controller.
  uint8_t attribute_colour(uint8_t colour) const;

  Clock& clock_;
  std::function<void(const FrameInfo&)> frame_listener_;
  std::array<std::vector<uint8_t>, 4> planes_;
  VideoStores stores_;
  std::array<uint8_t, 768> dac_{};

  // Index registers of the sequencer, graphics controller, CRTC and attribute controller; the
  // attribute controller takes index and data on one port, a flip-flop telling which comes next.
  uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, atc_index_ = 0;
  bool atc_expects_data_ = false;

  // The DAC: separate write and read positions, each an entry and a component 0-2. A write
  // collects the three components and stores the entry with the third.
  uint8_t dac_write_index_ = 0, dac_write_component_ = 0;
  uint8_t dac_read_index_ = 0, dac_read_component_ = 0;
  std::array<uint8_t, 3> dac_pending_{};
  bool dac_last_set_read_ = false;

  // Retrace events handled so far: event 2f is the retrace start of frame f, 2f + 1 its end.
  uint64_t events_done_ = 0;
  uint64_t ended_frame_ = 0;  // the number of the frame that ended last, for the blink
};

}  // namespace pc
