#include "pc/bios.h"

#include "pc/cpu/cpu.h"
#include "pc/memory_map.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {
constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint32_t midnight_flag = 0x470;
}  // namespace

void Bios::set_vector(uint8_t vector, FarPtr handler) {
  mem_.write16(uint32_t(vector * 4), handler.off);
  mem_.write16(uint32_t(vector * 4 + 2), handler.seg);
}

void Bios::install(Cpu& cpu, Vga& vga, PortBus& ports) {
  vga_ = &vga;
  const FarPtr plain_iret = cpu.add_native([] {}, Cpu::StubReturn::interrupt_return);
  for (int v = 0; v < 256; ++v) set_vector(uint8_t(v), plain_iret);
  // Hardware interrupts nobody hooked: acknowledge them at the controllers and return.
  const FarPtr master_irq =
      cpu.add_native([&ports] { ports.out(0x20, 0x20); }, Cpu::StubReturn::interrupt_return);
  const FarPtr slave_irq = cpu.add_native(
      [&ports] {
        ports.out(0xA0, 0x20);
        ports.out(0x20, 0x20);
      },
      Cpu::StubReturn::interrupt_return);
  for (int v = 0x08; v <= 0x0F; ++v) set_vector(uint8_t(v), master_irq);
  for (int v = 0x70; v <= 0x77; ++v) set_vector(uint8_t(v), slave_irq);

  const FarPtr video = cpu.add_native(
      [this, &cpu] {
        const uint8_t function = uint8_t(cpu.regs.ax >> 8), al = uint8_t(cpu.regs.ax);
        if (function == 0x00) set_video_mode(al);
        if (function == 0x0E) teletype(al, uint8_t(cpu.regs.bx));
      },
      Cpu::StubReturn::interrupt_return);
  set_vector(0x10, video);

  mem_.write16(kbd_head, uint16_t(kbd_ring_first - 0x400));
  mem_.write16(kbd_tail, uint16_t(kbd_ring_first - 0x400));
  mem_.write16(0x480, uint16_t(kbd_ring_first - 0x400));
  mem_.write16(0x482, uint16_t(kbd_ring_end - 0x400));
  mem_.write8(video_mode, 0x03);
  mem_.write16(video_columns, 80);
  mem_.write16(tick_count, 0);
  mem_.write16(tick_count + 2, 0);
}

bool Bios::push_key(uint8_t ascii, uint8_t scan) {
  uint16_t next = uint16_t(tail() + 2);
  if (next >= kbd_ring_end - 0x400) next = uint16_t(kbd_ring_first - 0x400);
  if (next == head()) return false;  // full
  mem_.write16(0x400u + tail(), uint16_t(ascii | (scan << 8)));
  mem_.write16(kbd_tail, next);
  return true;
}

bool Bios::key_waiting() const {
  return head() != tail();
}

uint16_t Bios::pop_key() {
  if (!key_waiting()) return 0;
  const uint16_t key = mem_.read16(0x400u + head());
  uint16_t next = uint16_t(head() + 2);
  if (next >= kbd_ring_end - 0x400) next = uint16_t(kbd_ring_first - 0x400);
  mem_.write16(kbd_head, next);
  return key;
}

Nanos Bios::next_event() const {
  // Tick k falls at k * 65536 PIT periods.
  const uint64_t k = ticks_ + 1;
  return Nanos(k * 65536u * uint64_t(pit_hz_den) * 1000u / uint64_t(pit_hz_num / 1'000'000));
}

void Bios::on_event(Nanos) {
  ++ticks_;
  uint32_t count = mem_.read16(tick_count) | (uint32_t(mem_.read16(tick_count + 2)) << 16);
  if (++count >= ticks_per_day) {
    count = 0;
    mem_.write8(midnight_flag, 1);
  }
  mem_.write16(tick_count, uint16_t(count));
  mem_.write16(tick_count + 2, uint16_t(count >> 16));
}

}  // namespace pc
