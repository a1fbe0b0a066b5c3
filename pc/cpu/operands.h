#pragma once
// Operand access for the byte and word forms of an instruction: registers by encoding number,
// ModRM operands (register or memory) and immediates from the instruction stream.
#include "pc/cpu/bus.h"

namespace pc {

template <>
inline uint8_t& Cpu::reg<uint8_t>(unsigned n) {
  return reg8(n);
}
template <>
inline uint16_t& Cpu::reg<uint16_t>(unsigned n) {
  return reg16(n);
}

template <>
inline uint8_t Cpu::get<uint8_t>(const Operand& o) {
  return o.is_memory ? read8(o.base + o.offset) : reg8(o.rm);
}
template <>
inline uint16_t Cpu::get<uint16_t>(const Operand& o) {
  return o.is_memory ? read16(o.base, o.offset) : reg16(o.rm);
}

template <>
inline void Cpu::set<uint8_t>(const Operand& o, uint8_t v) {
  if (o.is_memory)
    write8(o.base + o.offset, v);
  else
    reg8(o.rm) = v;
}
template <>
inline void Cpu::set<uint16_t>(const Operand& o, uint16_t v) {
  if (o.is_memory)
    write16(o.base, o.offset, v);
  else
    reg16(o.rm) = v;
}

template <>
inline uint8_t Cpu::fetch<uint8_t>() {
  return fetch8();
}
template <>
inline uint16_t Cpu::fetch<uint16_t>() {
  return fetch16();
}

}  // namespace pc
