// The interpreter's entries from C++, its instruction boundary, its errors and the native
// bridge.
#include "pc/cpu/cpu.h"

#include <cstdio>

#include "pc/cpu/isa.h"
#include "pc/cpu/operands.h"
#include "pc/cpu/translator.h"
#include "pc/memory_map.h"

namespace pc {

Cpu::Cpu(Memory& memory, PortBus& ports, Clock& clock)
    : mem_(memory),
      ports_(ports),
      clock_(clock),
      ram_(memory.ram()),
      code_pages_(memory.code_page_flags()),
      cache_(Memory::code_pages) {
  // A missing register points at a constant zero, so an effective address can add two values
  // without testing the form. The other pointers lead into this object's own regs.
  const auto place = [this](uint8_t n) {
    return n == isa::no_register ? &zero_ : &(regs.*gpr_by_number[n]);
  };
  for (unsigned form = 0; form < isa::address_forms.size(); ++form) {
    ea_first_[form] = place(isa::address_forms[form].base);
    ea_second_[form] = place(isa::address_forms[form].index);
  }
  mem_.watch_code(this);
  // op_trap handles number 0 before looking in natives_, so this empty entry is never called and
  // real functions count from 1.
  natives_.push_back(nullptr);  // number 0: the stub that ends a run
  const uint32_t at = uint32_t(memory_map::bios_rom_seg) << 4;
  mem_.write8(at, trap_opcode);
  mem_.write16(at + 1, exit_native);
}

Cpu::~Cpu() {
  // Memory must not go on reporting code writes to a destroyed Cpu.
  mem_.watch_code(nullptr);
}

FarPtr Cpu::add_native(Native fn, StubReturn kind) {
  const uint16_t number = uint16_t(natives_.size());
  natives_.push_back(std::move(fn));
  // A stub takes four bytes, so its number also fixes its place: number 3 lies at offset 000Ch as
  // F1 03 00, then CB or CF.
  const uint16_t off = uint16_t(number * 4);
  const uint32_t at = (uint32_t(memory_map::bios_rom_seg) << 4) + off;
  mem_.write8(at, trap_opcode);
  mem_.write16(at + 1, number);
  mem_.write8(at + 3, kind == StubReturn::far_return ? 0xCB : 0xCF);
  return {off, memory_map::bios_rom_seg};
}

bool Cpu::set_engine(CpuEngine engine, std::string* why) {
  if (engine == CpuEngine::interpreter) {
    translator_.reset();
    return true;
  }
  if (translator_) return true;
  std::string reason;
  translator_ = Translator::create(*this, reason);
  if (!translator_) {
    if (why) *why = reason;
    return false;
  }
  // The threshold may have been set while no translator existed, so a new one receives the stored
  // value.
  translator_->set_translate_after(translate_after_);
  return true;
}

CpuEngine Cpu::default_engine() {
#if defined(__x86_64__)
  return CpuEngine::translator;
#else
  return CpuEngine::interpreter;
#endif
}

void Cpu::set_translate_after(unsigned arrivals) {
  translate_after_ = arrivals;
  if (translator_) translator_->set_translate_after(arrivals);
}

TranslatorStats Cpu::translator_stats() const {
  return translator_ ? translator_->stats() : TranslatorStats{};
}

void Cpu::call_far(FarPtr target) {
  // The segment is pushed first because RETF pops IP, then CS; it lands on stub 0, whose trap
  // stops run().
  push(memory_map::bios_rom_seg);
  push(0);
  regs.cs = target.seg;
  regs.ip = target.off;
  run();
}

void Cpu::interrupt(uint8_t vector) {
  // FLAGS are saved before IF and TF are cleared, so the handler's IRET brings both back.
  push(regs.flags);
  push(memory_map::bios_rom_seg);
  push(0);
  regs.flags &= uint16_t(~(IF | TF));
  // Vector 21h takes IP from 0000:0084 and CS from 0000:0086.
  regs.ip = read16(0, uint16_t(vector * 4));
  regs.cs = read16(0, uint16_t(vector * 4 + 2));
  run();
}

void Cpu::at_boundary() {
  // One more instruction has to run before the hook; setting poll brings the loop back here at the
  // next boundary.
  if (attention_.has(Attention::interrupt_shadow)) {
    attention_.clear(Attention::interrupt_shadow);
    attention_.set(Attention::poll);
    return;
  }
  // Cleared before the hook runs, so that a poll requested inside it survives.
  attention_.clear(Attention::poll);
  if (boundary_hook_) boundary_hook_();
}

void Cpu::fail(const char* what) {
  char text[128];
  int n = std::snprintf(text, sizeof text, "%s at %04X:%04X, bytes", what, regs.cs, start_ip_);
  // The dump starts at start_ip_, since regs.ip may already be past the fetched bytes. The bound
  // on n ends it once the text is full.
  for (uint16_t i = 0; i < 6 && n > 0 && n < int(sizeof text); ++i) {
    const uint8_t b = read8((uint32_t(regs.cs) << 4) + uint16_t(start_ip_ + i));
    n += std::snprintf(text + n, sizeof text - size_t(n), " %02X", b);
  }
  throw CpuError(text);
}

void Cpu::op_invalid(uint8_t) {
  fail("unimplemented instruction");
}

}  // namespace pc
