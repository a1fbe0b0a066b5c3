// Placeholder interpreter: only the native-bridge stubs (trap, RETF, IRET) run until the full
// instruction set lands.
#include "pc/cpu/cpu.h"

#include <cstdio>

#include "pc/memory_map.h"

namespace pc {

namespace {
constexpr uint8_t trap_opcode = 0xF1;
constexpr uint16_t exit_native = 0;
}  // namespace

Cpu::Cpu(Memory& memory, PortBus& ports, Clock& clock)
    : mem_(memory), ports_(ports), clock_(clock) {
  natives_.push_back(nullptr);  // number 0: the stub that ends a run
  const uint32_t at = uint32_t(memory_map::bios_rom_seg) << 4;
  mem_.write8(at, trap_opcode);
  mem_.write16(at + 1, exit_native);
}

FarPtr Cpu::add_native(Native fn, StubReturn kind) {
  const uint16_t number = uint16_t(natives_.size());
  natives_.push_back(std::move(fn));
  const uint16_t off = uint16_t(number * 4);
  const uint32_t at = (uint32_t(memory_map::bios_rom_seg) << 4) + off;
  mem_.write8(at, trap_opcode);
  mem_.write16(at + 1, number);
  mem_.write8(at + 3, kind == StubReturn::far_return ? 0xCB : 0xCF);
  return {off, memory_map::bios_rom_seg};
}

namespace {
void push(Memory& mem, Regs& r, uint16_t v) {
  r.sp = uint16_t(r.sp - 2);
  mem.write16(FarPtr{r.sp, r.ss}, v);
}
uint16_t pop(Memory& mem, Regs& r) {
  const uint16_t v = mem.read16(FarPtr{r.sp, r.ss});
  r.sp = uint16_t(r.sp + 2);
  return v;
}
}  // namespace

void Cpu::call_far(FarPtr target) {
  push(mem_, regs, memory_map::bios_rom_seg);
  push(mem_, regs, 0);
  regs.cs = target.seg;
  regs.ip = target.off;
  run();
}

void Cpu::interrupt(uint8_t vector) {
  push(mem_, regs, regs.flags);
  push(mem_, regs, memory_map::bios_rom_seg);
  push(mem_, regs, 0);
  regs.flags &= uint16_t(~(IF | TF));
  regs.ip = mem_.read16(uint32_t(vector) * 4);
  regs.cs = mem_.read16(uint32_t(vector) * 4 + 2);
  run();
}

void Cpu::take_interrupt(uint8_t vector) {
  push(mem_, regs, regs.flags);
  push(mem_, regs, regs.cs);
  push(mem_, regs, regs.ip);
  regs.flags &= uint16_t(~(IF | TF));
  regs.ip = mem_.read16(uint32_t(vector) * 4);
  regs.cs = mem_.read16(uint32_t(vector) * 4 + 2);
}

void Cpu::run() {
  ++depth_;
  for (;;) {
    const FarPtr at{regs.ip, regs.cs};
    const uint8_t op = mem_.read8(at);
    ++executed_;
    if (op == trap_opcode) {
      const uint16_t number = mem_.read16(at + 1);
      regs.ip = uint16_t(regs.ip + 3);
      if (number == exit_native) break;
      if (number >= natives_.size()) throw CpuError("trap to an unknown native function");
      natives_[number]();
    } else if (op == 0xCB || op == 0xCF) {
      regs.ip = pop(mem_, regs);
      regs.cs = pop(mem_, regs);
      if (op == 0xCF) regs.flags = pop(mem_, regs);
    } else {
      char text[96];
      std::snprintf(text, sizeof text, "unimplemented opcode %02X at %04X:%04X", op, at.seg,
                    at.off);
      --depth_;
      throw CpuError(text);
    }
  }
  --depth_;
}

}  // namespace pc
