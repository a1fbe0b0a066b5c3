/*
 * Keeps the BIOS state in the machine's own memory and answers its interrupts with native
 * handlers. install comes first: it fills the vector table, empties the key ring and stores the
 * Vga. Keys then pass from push_key to pop_key through the ring, while next_event gives the time
 * of the tick that on_event counts.
 */
#include "pc/bios.h"

#include "pc/cpu/cpu.h"
#include "pc/memory_map.h"
#include "pc/pic.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

// 1,573,040 ticks, which at 18.2065 per second make 24 hours.
constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint16_t ring_first = uint16_t(Bios::kbd_ring_first - Bios::data_area);
constexpr uint16_t ring_end = uint16_t(Bios::kbd_ring_end - Bios::data_area);
// Interrupt 10h's functions.
constexpr uint8_t set_mode_function = 0x00, teletype_function = 0x0E;

}  // namespace

void Bios::set_vector(uint8_t vector, FarPtr handler) {
  mem_.write16(uint32_t(vector * 4), handler.off);
  mem_.write16(uint32_t(vector * 4 + 2), handler.seg);
}

void Bios::install(Cpu& cpu, Vga& vga, PortBus& ports) {
  vga_ = &vga;
  const FarPtr plain_iret = cpu.add_native([] {}, Cpu::StubReturn::interrupt_return);
  // Every vector gets a bare return first; the hardware and video handlers below then replace
  // theirs, so this loop must precede them.
  for (int v = 0; v < 256; ++v) set_vector(uint8_t(v), plain_iret);
  // Hardware interrupts nobody hooked: acknowledge them at the controllers and return.
  const FarPtr master_irq =
      cpu.add_native([&ports] { ports.out(Pic::master_command, Pic::end_of_interrupt); },
                     Cpu::StubReturn::interrupt_return);
  const FarPtr slave_irq = cpu.add_native(
      [&ports] {
        // The slave controller reaches the CPU through the master, so both hold the interrupt in
        // service and both need the acknowledgement.
        ports.out(Pic::slave_command, Pic::end_of_interrupt);
        ports.out(Pic::master_command, Pic::end_of_interrupt);
      },
      Cpu::StubReturn::interrupt_return);
  for (int line = 0; line < 8; ++line) {
    set_vector(uint8_t(Pic::master_vector_base + line), master_irq);
    set_vector(uint8_t(Pic::slave_vector_base + line), slave_irq);
  }

  const FarPtr video = cpu.add_native(
      [this, &cpu] {
        const uint8_t function = uint8_t(cpu.regs.ax >> 8), al = uint8_t(cpu.regs.ax);
        if (function == set_mode_function) set_video_mode(al);
        if (function == teletype_function) teletype(al, uint8_t(cpu.regs.bx));
      },
      Cpu::StubReturn::interrupt_return);
  set_vector(0x10, video);

  mem_.write16(kbd_head, ring_first);
  mem_.write16(kbd_tail, ring_first);
  mem_.write16(kbd_bound_first, ring_first);
  mem_.write16(kbd_bound_end, ring_end);
  mem_.write8(video_mode, text_mode);
  mem_.write16(video_columns, uint16_t(text_columns));
  mem_.write16(tick_count, 0);
  mem_.write16(tick_count + 2, 0);
}

uint16_t Bios::next_slot(uint16_t offset) {
  const uint16_t next = uint16_t(offset + 2);
  return next >= ring_end ? ring_first : next;
}

bool Bios::push_key(uint8_t ascii, uint8_t scan) {
  const uint16_t next = next_slot(tail());
  // Equal head and tail mean empty, so the last slot stays unused: with head 0x1E and tail 0x3C,
  // next wraps to 0x1E and the key is refused.
  if (next == head()) return false;  // full
  mem_.write16(data_area + tail(), uint16_t(ascii | (scan << 8)));
  mem_.write16(kbd_tail, next);
  return true;
}

bool Bios::key_waiting() const {
  return head() != tail();
}

uint16_t Bios::pop_key() {
  if (!key_waiting()) return 0;
  const uint16_t key = mem_.read16(data_area + head());
  mem_.write16(kbd_head, next_slot(head()));
  return key;
}

Nanos Bios::next_event() const {
  // Tick k falls at k * 65536 PIT periods.
  const uint64_t k = ticks_ + 1;
  // Worked out from the tick's number, not by adding a rounded period, so rounding never
  // accumulates. Tick 1 is 65536 * 88 * 1000 / 105 = 54,925,409 ns.
  return Nanos(k * 65536u * uint64_t(pit_hz_den) * 1000u / uint64_t(pit_hz_num / 1'000'000));
}

void Bios::on_event(Nanos) {
  ++ticks_;
  uint32_t count = mem_.read16(tick_count) | (uint32_t(mem_.read16(tick_count + 2)) << 16);
  // The count runs from 0 to ticks_per_day - 1; the tick that would reach the limit restarts it
  // and raises the midnight flag.
  if (++count >= ticks_per_day) {
    count = 0;
    mem_.write8(midnight_flag, 1);
  }
  mem_.write16(tick_count, uint16_t(count));
  mem_.write16(tick_count + 2, uint16_t(count >> 16));
}

}  // namespace pc
