#pragma once
// The BIOS as the show meets it: the keyboard buffer and the timer tick count in the BIOS data
// area, the video services behind int 10h (mode set, teletype), and default handlers for the
// hardware vectors.
#include <cstdint>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

class Cpu;
class Vga;

class Bios : public EventSource {
 public:
  // BIOS data area addresses (linear). The keyboard ring's head and tail, and the words that
  // bound it, hold offsets from the area's start.
  static constexpr uint32_t data_area = 0x400;
  static constexpr uint32_t kbd_head = 0x41A, kbd_tail = 0x41C;
  static constexpr uint32_t kbd_ring_first = 0x41E, kbd_ring_end = 0x43E;
  static constexpr uint32_t video_mode = 0x449, video_columns = 0x44A;
  static constexpr uint32_t cursor_column = 0x450, cursor_row = 0x451;  // page 0
  static constexpr uint32_t tick_count = 0x46C, midnight_flag = 0x470;
  static constexpr uint32_t kbd_bound_first = 0x480, kbd_bound_end = 0x482;
  // The video modes it sets, and the columns of each: 80 x 25 text, 320 x 200 in 40 x 25 cells.
  static constexpr uint8_t text_mode = 0x03, graphics_mode = 0x13;
  static constexpr int text_columns = 80, graphics_columns = 40;
  // The PIT's 1193181.8 Hz divided by 65536: 18.2065 ticks per second.
  static constexpr int64_t pit_hz_num = 105'000'000, pit_hz_den = 88;

  Bios(Memory& memory, Clock& clock) : mem_(memory), clock_(clock) {}
  // Fills the IVT and the data area as a BIOS leaves them at boot.
  void install(Cpu& cpu, Vga& vga, PortBus& ports);
  void set_vector(uint8_t vector, FarPtr handler);

  // int 10h AH=00h: mode 03h or 13h (others change nothing); the cursor goes home.
  void set_video_mode(uint8_t mode);
  // int 10h AH=0Eh, the teletype: the character at the cursor, which moves on. CR, LF, BS and BEL
  // act as controls; the line wraps after its last column and the screen scrolls up a line
  // after row 24. In text mode the character goes into text memory with the attribute there;
  // in mode 13h it is drawn from the 8x8 character set in `colour` on colour 0, 40 x 25 cells.
  void teletype(uint8_t ch, uint8_t colour);

  // Keyboard ring of 16 words (ASCII, scan code), one slot always free: 15 keys at most.
  bool push_key(uint8_t ascii, uint8_t scan);
  bool key_waiting() const;
  uint16_t pop_key();  // 0 when empty

  // The tick count advances at the PIT rate, whatever the CPU's interrupt flag.
  Nanos next_event() const override;
  void on_event(Nanos at) override;

 private:
  uint16_t head() const { return mem_.read16(kbd_head); }
  uint16_t tail() const { return mem_.read16(kbd_tail); }
  // The slot after `offset` in the keyboard ring, as an offset from the data area.
  static uint16_t next_slot(uint16_t offset);
  void put_text_character(int row, int column, uint8_t ch);
  void scroll_text_up();
  void draw_graphics_character(int row, int column, uint8_t ch, uint8_t colour);
  void scroll_graphics_up();
  void move_hardware_cursor(int row, int column);
  Memory& mem_;
  Clock& clock_;
  Vga* vga_ = nullptr;
  uint64_t ticks_ = 0;
};

}  // namespace pc
