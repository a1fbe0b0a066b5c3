#include "pc/cpu/translator_emit_memory.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace pc::jit::emit {

namespace {

// `m` made in place by `make`: assigned, a memory operand is built on the stack a field at a
// time and read back whole (a store that cannot be forwarded), at every access emitted.
template <class Make>
void place_mem(Mem& m, Make make) {
  static_assert(std::is_trivially_destructible_v<Mem>);
  ::new (&m) Mem(make());
}

}  // namespace

void MemoryAccess::call_step(uint16_t ip, uint32_t rest, bool restores_host_flags) {
  a_.mov(x86::r11, Imm((uint64_t(rest) << 16) | ip));
  e_.call(restores_host_flags ? e_.thunks.step_flags : e_.thunks.step);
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
                             SlowPath& sp, bool video, bool base_in_r11) {
  const uint32_t size = word ? 2 : 1;
  const uint32_t last_byte = plain_ram_end - size;  // the last linear address that fits
  // One object, returned on every path: built in place in the caller's, not copied there.
  Access access;
  access.index = r;
  const auto always_slow = [&] {
    a_.jmp(sp.entry());
    access.place = Place::slow;
  };
  // A check's way out for an address past plain RAM.
  const auto past_ram = [&] {
    if (!video) return sp.entry();
    access.video = a_.newLabel();
    return access.video;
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
      if (word && off.value == 0xFFFF) {
        always_slow();
        return access;
      }
      if (linear > last_byte) {
        if (!video || linear - Memory::video_base > 0xFFFF) {
          always_slow();
          return access;
        }
        access.place = Place::video;
        access.bounded = true;
        return access;
      }
      if (checked(store)) {
        const uint32_t page = linear >> Memory::code_page_bits;
        const bool two = ((linear + size - 1) >> Memory::code_page_bits) != page;
        a_.cmp(x86::ptr(ram, marks_offset + int32_t(page), two ? 2 : 1), 0);
        a_.jne(sp.entry());
      }
      place_mem(access.mem, [&] { return x86::ptr(ram, int32_t(linear), size); });
      return access;
    }
    if (base > last_byte) {  // every offset lies past plain RAM
      if (!video || base - Memory::video_base > 0xFFFF) {
        always_slow();
        return access;
      }
      access.place = Place::video;
      access.bounded = base == Memory::video_base;
      return access;
    }
    const uint32_t bound = std::min<uint32_t>(0x10000 - size, last_byte - base);
    if (bound < 0xFFFF) {
      a_.cmp(idx, bound);
      a_.ja(past_ram());
      access.bounded = true;  // the base lies below the window: offsets reach its first 64 KiB
    }
    if (checked(store)) mark_check(idx, int32_t(base), size, sp.entry());
    place_mem(access.mem, [&] { return x86::ptr(ram, idx.r64(), 0, int32_t(base), size); });
    return access;
  }
  if (!base_in_r11) {  // the base from the segment register itself
    a_.movzx(x86::r11d, x86::word_ptr(st, sreg_offset[seg]));
    a_.shl(x86::r11d, 4);
  }
  if (off.in.isValid() && !word) {
    a_.lea(r, x86::ptr(off.in.r64(), x86::r11));
  } else {
    if (off.in.isValid()) a_.mov(r, off.in);
    if (off.constant) {
      if (word && off.value == 0xFFFF) {
        always_slow();
        return access;
      }
      a_.mov(r, off.value);
    } else if (word) {
      a_.cmp(r, 0xFFFF);
      a_.je(sp.entry());
    }
    a_.add(r, x86::r11d);
  }
  a_.cmp(r, last_byte);
  a_.ja(past_ram());
  access.index = r;
  if (checked(store)) mark_check(r, 0, size, sp.entry());
  place_mem(access.mem, [&] { return x86::ptr(ram, r.r64(), 0, 0, size); });
  return access;
}

void MemoryAccess::mark_check(const Gp& r, int32_t disp, uint32_t size, Label slow) {
  a_.lea(x86::r11d, x86::ptr(r.r64(), disp));
  a_.shr(x86::r11d, Memory::code_page_bits);
  a_.cmp(x86::ptr(ram, x86::r11, 0, marks_offset, size), 0);
  a_.jne(slow);
}

Access MemoryAccess::rm_access(const Insn& in, bool store, SlowPath& sp, bool video) {
  const bool swaps = !in.word && in.source == Source::reg && in.reg >= 4;
  // Looked at before the offset is made, which leaves R11 as it is.
  const bool base_in_r11 = e_.base_in_r11(in.seg);
  return prepare(ea_offset(in, x86::r9d, !swaps), x86::r9d, in.seg, in.word, store, sp, video,
                 base_in_r11);
}

Access MemoryAccess::push_access(const Gp& r, SlowPath& sp) {
  a_.lea(r, x86::ptr(x86::r8, -2));
  a_.movzx(r, r.r16());
  return prepare({}, r, seg_ss, true, true, sp);
}

Access MemoryAccess::pop_access(const Gp& r, SlowPath& sp) {
  a_.mov(r, x86::r8d);
  return prepare({}, r, seg_ss, true, false, sp);
}

void MemoryAccess::video_byte(const Operand& v) {
  Operand value = v;
  if (v.isReg() && v.as<Gp>().isGpbHi()) {  // AH..BH go with no operand of R9-R11
    a_.mov(x86::r9d, g32[v.as<Gp>().id()]);
    a_.shr(x86::r9d, 8);
    value = x86::r9b;
  }
  if (e_.window == WindowStores::chain4) return chain4_byte(value);
  if (e_.window == WindowStores::planes) return planes_byte(value);
  if (value.isImm()) {
    a_.mov(x86::r9d, value.as<Imm>().valueAs<uint8_t>());
  } else if (value.as<Gp>().id() != x86::r9.id()) {
    a_.movzx(x86::r9d, value.as<Gp>());
  }
  a_.call(x86::qword_ptr(st, int32_t(offsetof(State, video_store))));
}

// Chain-4's store inline, `v` an immediate or a register usable with R10 and R11: the plane of
// the offset's low bits, at the offset less those bits.
void MemoryAccess::chain4_byte(const Operand& v) {
  e_.stores_inline = true;
  a_.mov(x86::r10d, x86::r11d);
  a_.and_(x86::r10d, 3);
  a_.mov(x86::r10, x86::qword_ptr(st, x86::r10, 3, int32_t(offsetof(State, video_chain4_at))));
  a_.emit(x86::Inst::kIdMov, x86::byte_ptr(x86::r10, x86::r11), v);
}

// The same to every plane, a masked one being the spare.
void MemoryAccess::planes_byte(const Operand& v) {
  e_.stores_inline = true;
  for (int32_t p = 0; p < 4; ++p) {
    a_.mov(x86::r10, x86::qword_ptr(st, int32_t(offsetof(State, video_plane)) + 8 * p));
    a_.emit(x86::Inst::kIdMov, x86::byte_ptr(x86::r10, x86::r11), v);
  }
}

}  // namespace pc::jit::emit
