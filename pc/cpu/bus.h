#pragma once
// The interpreter's hot paths: memory, instruction fetch, stack and register access. RAM is
// read and written directly; only the video window goes through pc::Memory to the VGA.
#include <bit>
#include <cstring>

#include "pc/cpu/cpu.h"

namespace pc {

static_assert(std::endian::native == std::endian::little,
              "byte registers are addressed inside the word registers");

[[gnu::always_inline]] inline uint8_t Cpu::read8(uint32_t linear) const {
  linear &= Memory::size - 1;
  if (Memory::in_video_window(linear)) [[unlikely]]
    return mem_.read8(linear);
  return ram_[linear];
}

[[gnu::always_inline]] inline void Cpu::write8(uint32_t linear, uint8_t value) {
  linear &= Memory::size - 1;
  if (Memory::in_video_window(linear)) [[unlikely]]
    return mem_.write8(linear, value);
  if (code_pages_[linear >> Memory::code_page_bits]) [[unlikely]] {
    if (ram_[linear] == value) return;  // the code there stays as it was decoded
    ram_[linear] = value;
    return forget_code(linear, 1);
  }
  ram_[linear] = value;
}

// Conventional memory below the video window: most words are there and need no other check.
constexpr uint32_t plain_ram_end = 0xA0000;

// A word at offset FFFFh takes its second byte from offset 0 of the same segment.
[[gnu::always_inline]] inline uint16_t Cpu::read16(uint32_t base, uint16_t offset) {
  const uint32_t linear = base + offset;
  if (offset == 0xFFFF) [[unlikely]]
    return uint16_t(read8(linear) | read8(wrap_to_segment_start(base)) << 8);
  if (linear + 1 < plain_ram_end) [[likely]] {
    uint16_t v;
    std::memcpy(&v, ram_ + linear, 2);
    return v;
  }
  return uint16_t(read8(linear) | read8(linear + 1) << 8);
}

[[gnu::always_inline]] inline void Cpu::write16(uint32_t base, uint16_t offset, uint16_t value) {
  const uint32_t linear = base + offset;
  if (offset != 0xFFFF && linear + 1 < plain_ram_end) [[likely]] {
    if (code_pages_[linear >> Memory::code_page_bits] |
        code_pages_[(linear + 1) >> Memory::code_page_bits]) [[unlikely]] {
      if (std::memcmp(ram_ + linear, &value, 2) == 0) return;
      std::memcpy(ram_ + linear, &value, 2);
      return forget_code(linear, 2);
    }
    std::memcpy(ram_ + linear, &value, 2);
    return;
  }
  write8(linear, uint8_t(value));
  write8(offset == 0xFFFF ? wrap_to_segment_start(base) : linear + 1, uint8_t(value >> 8));
}

inline uint32_t Cpu::wrap_to_segment_start(uint32_t base) {
  ++segment_wraps_;
  return base;
}

// The code window: when the bytes from the instruction's start on lie in plain RAM without a
// segment wrap, they are read from there directly (still as they are now, so code that the
// instruction itself patches runs as written).
inline void Cpu::open_code_window() {
  const uint32_t linear = (uint32_t(regs.cs) << 4) + regs.ip;
  const bool direct = regs.ip <= 0x10000 - code_window && linear + code_window <= plain_ram_end;
  code_ = direct ? ram_ + linear : nullptr;
}

inline uint8_t Cpu::fetch8() {
  const uint16_t ip = regs.ip;
  regs.ip = uint16_t(ip + 1);
  if (code_) [[likely]]
    return code_[uint16_t(ip - start_ip_)];
  return read8((uint32_t(regs.cs) << 4) + ip);
}

inline uint16_t Cpu::fetch16() {
  const uint16_t ip = regs.ip;
  regs.ip = uint16_t(ip + 2);
  if (code_) [[likely]] {
    uint16_t v;
    std::memcpy(&v, code_ + uint16_t(ip - start_ip_), 2);
    return v;
  }
  return read16(uint32_t(regs.cs) << 4, ip);
}

inline void Cpu::push(uint16_t value) {
  regs.sp = uint16_t(regs.sp - 2);
  write16(uint32_t(regs.ss) << 4, regs.sp, value);
}

inline uint16_t Cpu::pop() {
  const uint16_t v = read16(uint32_t(regs.ss) << 4, regs.sp);
  regs.sp = uint16_t(regs.sp + 2);
  return v;
}

inline uint16_t& Cpu::reg16(unsigned n) {
  return regs.*gpr_by_number[n & 7];
}

// AL CL DL BL are the low bytes of AX CX DX BX, AH CH DH BH their high bytes.
inline uint8_t& Cpu::reg8(unsigned n) {
  return reinterpret_cast<uint8_t*>(&reg16(n & 3))[(n >> 2) & 1];
}

inline uint16_t& Cpu::sreg(unsigned n) {
  static constexpr uint16_t Regs::*order[4] = {&Regs::es, &Regs::cs, &Regs::ss, &Regs::ds};
  return regs.*order[n & 3];
}

inline uint32_t Cpu::data_base() {
  const uint16_t seg = segment_override_ < 0 ? regs.ds : sreg(unsigned(segment_override_));
  return uint32_t(seg) << 4;
}

inline uint32_t Cpu::stack_base() {
  const uint16_t seg = segment_override_ < 0 ? regs.ss : sreg(unsigned(segment_override_));
  return uint32_t(seg) << 4;
}

}  // namespace pc
