#include "pc/cpu/translator_emit_memory.h"

#include <algorithm>

namespace pc::jit::emit {

SlowPath MemoryAccess::slow_path(bool leaves, std::function<void()> then) {
  const SlowPath sp{a_.newLabel(), a_.newLabel()};
  const Insn& in = e_.insn();
  const bool restores = in.defines != 0;
  e_.cold([this, sp, leaves, restores, then, ip = in.ip, rest = e_.rest_of_block()] {
    a_.bind(sp.slow);
    call_step(ip, rest, restores);
    if (then) then();
    leaves ? a_.jmp(Imm(e_.thunks.exit)) : a_.jmp(sp.resume);
  });
  return sp;
}

void MemoryAccess::call_step(uint16_t ip, uint32_t rest, bool restores_host_flags) {
  a_.mov(x86::r11d, ip);
  a_.mov(x86::r10d, rest);
  a_.call(Imm(restores_host_flags ? e_.thunks.step_flags : e_.thunks.step));
}

Offset MemoryAccess::ea_offset(const Insn& in, const Gp& r, bool may_stay) {
  if (in.form == isa::plain_address) return {true, in.disp, {}};
  const isa::AddressForm& form = isa::address_forms[in.form];
  const Gp& base = g64[form.base];
  if (form.index != isa::no_register) {
    a_.lea(r, x86::ptr(base, g64[form.index], 0, int32_t(in.disp)));
    a_.movzx(r, r.r16());
  } else if (in.disp != 0) {
    a_.lea(r, x86::ptr(base, int32_t(in.disp)));
    a_.movzx(r, r.r16());
  } else if (may_stay) {
    return {false, 0, base.r32()};
  } else {
    a_.mov(r, base.r32());
  }
  return {false, 0, {}};
}

Mem MemoryAccess::lea_address(const Insn& in) {
  const isa::AddressForm& form = isa::address_forms[in.form];
  const Gp& base = g64[form.base];
  if (form.index == isa::no_register) return x86::ptr(base, int32_t(in.disp));
  return x86::ptr(base, g64[form.index], 0, int32_t(in.disp));
}

Access MemoryAccess::prepare(Offset off, const Gp& r, uint8_t seg, bool word, bool store,
                             Label slow, const Label* video) {
  const uint32_t size = word ? 2 : 1;
  const uint32_t last_byte = plain_ram_end - size;  // the last linear address that fits
  Access access;
  access.index = r;
  const Label past_ram = video ? *video : slow;
  access.to_video = video != nullptr;
  const auto always_slow = [&](Label to) {
    a_.jmp(to);
    access.always_slow = true;
    return access;
  };
  if (p_.segment_known(seg, e_.index)) {
    const uint32_t base = p_.segment_base(seg, e_.index);
    access.base = base;
    const Gp& idx = off.in.isValid() ? off.in : r;
    access.index = idx;
    if (off.constant) {
      const uint32_t linear = base + off.value;
      access.constant = true;
      access.linear = linear;
      if (word && off.value == 0xFFFF) return always_slow(slow);
      if (linear > last_byte) return always_slow(past_ram);
      if (checked(store)) {
        const uint32_t page = linear >> Memory::code_page_bits;
        const bool two = ((linear + size - 1) >> Memory::code_page_bits) != page;
        a_.cmp(x86::ptr(ram, marks_offset + int32_t(page), two ? 2 : 1), 0);
        a_.jne(slow);
      }
      access.mem = x86::ptr(ram, int32_t(linear), size);
      return access;
    }
    if (base > last_byte) return always_slow(past_ram);
    const uint32_t bound = std::min<uint32_t>(0x10000 - size, last_byte - base);
    if (bound < 0xFFFF) {
      a_.cmp(idx, bound);
      a_.ja(past_ram);
    }
    if (checked(store)) mark_check(idx, int32_t(base), size, slow);
    access.mem = x86::ptr(ram, idx.r64(), 0, int32_t(base), size);
    return access;
  }
  if (off.in.isValid()) a_.mov(r, off.in);
  if (off.constant) {
    if (word && off.value == 0xFFFF) return always_slow(slow);
    a_.mov(r, off.value);
  } else if (word) {
    a_.cmp(r, 0xFFFF);
    a_.je(slow);
  }
  a_.add(r, x86::dword_ptr(st, base_offset(seg)));
  a_.cmp(r, last_byte);
  a_.ja(past_ram);
  if (checked(store)) mark_check(r, 0, size, slow);
  access.mem = x86::ptr(ram, r.r64(), 0, 0, size);
  return access;
}

void MemoryAccess::mark_check(const Gp& r, int32_t disp, uint32_t size, Label slow) {
  a_.lea(x86::r11d, x86::ptr(r.r64(), disp));
  a_.shr(x86::r11d, Memory::code_page_bits);
  a_.cmp(x86::ptr(ram, x86::r11, 0, marks_offset, size), 0);
  a_.jne(slow);
}

Access MemoryAccess::rm_access(const Insn& in, bool store, Label slow, const Label* video) {
  const bool swaps = !in.word && in.source == Source::reg && in.reg >= 4;
  return prepare(ea_offset(in, x86::r9d, !swaps), x86::r9d, in.seg, in.word, store, slow, video);
}

Access MemoryAccess::push_access(const Gp& r, Label slow) {
  a_.lea(r, x86::ptr(x86::r8, -2));
  a_.movzx(r, r.r16());
  return prepare({}, r, seg_ss, true, true, slow);
}

Access MemoryAccess::pop_access(const Gp& r, Label slow) {
  a_.mov(r, x86::r8d);
  return prepare({}, r, seg_ss, true, false, slow);
}

void MemoryAccess::video_byte(const Operand& v) {
  if (v.isImm()) {
    a_.mov(x86::r9d, v.as<Imm>().valueAs<uint8_t>());
  } else if (v.as<Gp>().isGpbHi()) {
    a_.mov(x86::r9d, g32[v.as<Gp>().id()]);
    a_.shr(x86::r9d, 8);
  } else if (v.as<Gp>().id() != x86::r9.id()) {
    a_.movzx(x86::r9d, v.as<Gp>());
  }
  a_.call(Imm(e_.thunks.video_byte));
}

}  // namespace pc::jit::emit
