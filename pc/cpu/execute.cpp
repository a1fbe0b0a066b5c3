// The run loop, which runs each instruction through its cache entry, and the generic path:
// prefixes, then the opcode table, which names the family of every first byte, and the
// dispatch to the family's handler. The generic handlers are inline, so that dispatch is one
// jump.

#include "pc/cpu/alu_ops.h"
#include "pc/cpu/control_ops.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/data_ops.h"
#include "pc/cpu/operands.h"
#include "pc/cpu/string_ops.h"
#include "pc/cpu/translator.h"

namespace pc {

namespace {

// As on the 80386, an instruction with its prefixes is at most 15 bytes long; a longer run of
// prefixes is refused rather than followed around the segment.
constexpr unsigned max_instruction_length = 15;

// Prefix bytes: a segment override (the segment register number + 1) or a repeat.
constexpr uint8_t not_a_prefix = 0, repeat_equal = 0x10, repeat_not_equal = 0x20;
constexpr std::array<uint8_t, 256> prefix_kind = [] {
  std::array<uint8_t, 256> t{};
  t[0x26] = 1, t[0x2E] = 2, t[0x36] = 3, t[0x3E] = 4;
  t[0xF3] = repeat_equal, t[0xF2] = repeat_not_equal;
  return t;
}();

enum class Family : uint8_t {
  invalid,
  alu_rm,
  alu_group,
  test,
  inc_dec_reg,
  group_fe,
  group_f6,
  imul_imm,
  shift,
  cbw_cwd,
  string,
  jcc_short,
  jcc_near,
  jmp,
  call,
  ret,
  loop,
  interrupt,
  iret,
  trap,
  group_ff,
  mov_rm,
  mov_sreg,
  mov_imm,
  mov_moffs,
  lea,
  load_far,
  xchg,
  push_pop,
  pusha_popa,
  flags,
  xlat,
  io,
};

// Everything not listed is refused with a CpuError.
constexpr std::array<Family, 256> opcode_table = [] {
  std::array<Family, 256> t{};
  const auto set = [&t](unsigned first, unsigned last, Family f) {
    for (unsigned op = first; op <= last; ++op) t[op] = f;
  };
  for (unsigned alu = 0x00; alu < 0x40; alu += 8) set(alu, alu + 5, Family::alu_rm);
  for (unsigned seg = 0x06; seg < 0x20; seg += 8) set(seg, seg + 1, Family::push_pop);
  set(0x0F, 0x0F, Family::jcc_near);  // only 0F 80-8F; 0F is never POP CS here
  set(0x40, 0x4F, Family::inc_dec_reg);
  set(0x50, 0x5F, Family::push_pop);
  set(0x60, 0x61, Family::pusha_popa);
  set(0x68, 0x68, Family::push_pop);
  set(0x69, 0x69, Family::imul_imm);
  set(0x6A, 0x6A, Family::push_pop);
  set(0x6B, 0x6B, Family::imul_imm);
  set(0x70, 0x7F, Family::jcc_short);
  set(0x80, 0x83, Family::alu_group);
  set(0x84, 0x85, Family::test);
  set(0x86, 0x87, Family::xchg);
  set(0x88, 0x8B, Family::mov_rm);
  set(0x8C, 0x8C, Family::mov_sreg);
  set(0x8D, 0x8D, Family::lea);
  set(0x8E, 0x8E, Family::mov_sreg);
  set(0x8F, 0x8F, Family::push_pop);
  set(0x90, 0x97, Family::xchg);
  set(0x98, 0x99, Family::cbw_cwd);
  set(0x9A, 0x9A, Family::call);
  set(0x9C, 0x9F, Family::flags);
  set(0xA0, 0xA3, Family::mov_moffs);
  set(0xA4, 0xA7, Family::string);
  set(0xA8, 0xA9, Family::test);
  set(0xAA, 0xAF, Family::string);
  set(0xB0, 0xBF, Family::mov_imm);
  set(0xC0, 0xC1, Family::shift);
  set(0xC2, 0xC3, Family::ret);
  set(0xC4, 0xC5, Family::load_far);
  set(0xC6, 0xC7, Family::mov_imm);
  set(0xCA, 0xCB, Family::ret);
  set(0xCC, 0xCD, Family::interrupt);
  set(0xCF, 0xCF, Family::iret);
  set(0xD0, 0xD3, Family::shift);
  set(0xD7, 0xD7, Family::xlat);
  set(0xE0, 0xE3, Family::loop);
  set(0xE4, 0xE7, Family::io);
  set(0xE8, 0xE8, Family::call);
  set(0xE9, 0xEB, Family::jmp);
  set(0xEC, 0xEF, Family::io);
  set(0xF1, 0xF1, Family::trap);
  set(0xF5, 0xF5, Family::flags);
  set(0xF6, 0xF7, Family::group_f6);
  set(0xF8, 0xFD, Family::flags);
  set(0xFE, 0xFE, Family::group_fe);
  set(0xFF, 0xFF, Family::group_ff);
  return t;
}();

}  // namespace

void Cpu::take_interrupt(uint8_t vector) {
  enter_interrupt(vector);
}

inline Cpu::Decoded& Cpu::cached(uint32_t linear) {
  std::unique_ptr<CachePage>& page = cache_[linear >> Memory::code_page_bits];
  if (!page) [[unlikely]]
    page = std::make_unique<CachePage>();
  Decoded& d = (*page)[linear & (cache_page_size - 1)];
  if (!d.run) [[unlikely]]
    decode(linear, d);
  return d;
}

// The entry of an instruction without a handler of its own: decoded from memory as it runs.
// Flattened: every generic handler is inlined here, so the dispatch is a single jump.
[[gnu::flatten]] void Cpu::generic(Cpu& cpu, const Decoded&) {
  cpu.step();
}

void Cpu::run() {
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(depth_);
  for (;;) {
    bool after_event = false;
    if (attention_.any() || clock_.event_due()) [[unlikely]] {
      if (attention_.has(Attention::stop)) break;
      at_boundary();
      after_event = true;
    }
    if (translator_ && !attention_.any() && translator_->run_region(!after_event)) continue;
    const uint16_t ip = regs.ip;
    const uint32_t linear = (uint32_t(regs.cs) << 4) + ip;
    if (decode_cache_on_ && ip <= 0x10000 - max_cached_length &&
        linear + max_cached_length <= plain_ram_end) [[likely]] {
      Decoded& d = cached(linear);
      d.run(*this, d);
    } else {
      generic(*this, Decoded{});
    }
  }
  attention_.clear(Attention::stop);
}

inline void Cpu::step() {
  const uint32_t cycles = execute_one();
  clock_.advance(Nanos(cycles) * cost::ns_per_cycle);
  ++executed_;
}

[[gnu::flatten]] uint32_t Cpu::run_in_place() {
  return execute_one();
}

inline uint32_t Cpu::execute_one() {
  start_ip_ = regs.ip;
  open_code_window();
  segment_override_ = -1;
  repeat_ = Repeat::none;
  uint8_t op = fetch8();
  for (unsigned length = 1; prefix_kind[op] != not_a_prefix; ++length) [[unlikely]] {
      if (length == max_instruction_length) fail("instruction too long");
      const uint8_t kind = prefix_kind[op];
      if (kind == repeat_equal) {
        repeat_ = Repeat::while_equal;
      } else if (kind == repeat_not_equal) {
        repeat_ = Repeat::while_not_equal;
      } else {
        segment_override_ = int8_t(kind - 1);
      }
      op = fetch8();
    }
  opcode_ = op;
  cycles_ = cost::profile.by_opcode[op].reg;
  execute(op);
  return cycles_;
}

inline void Cpu::execute(uint8_t op) {
  switch (opcode_table[op]) {
    case Family::invalid:
      return op_invalid(op);
    case Family::alu_rm:
      return op_alu_rm(op);
    case Family::alu_group:
      return op_alu_group(op);
    case Family::test:
      return op_test(op);
    case Family::inc_dec_reg:
      return op_inc_dec_reg(op);
    case Family::group_fe:
      return op_group_fe(op);
    case Family::group_f6:
      return op_group_f6(op);
    case Family::imul_imm:
      return op_imul_imm(op);
    case Family::shift:
      return op_shift(op);
    case Family::cbw_cwd:
      return op_cbw_cwd(op);
    case Family::string:
      return op_string(op);
    case Family::jcc_short:
      return op_jcc_short(op);
    case Family::jcc_near:
      return op_jcc_near(op);
    case Family::jmp:
      return op_jmp(op);
    case Family::call:
      return op_call(op);
    case Family::ret:
      return op_ret(op);
    case Family::loop:
      return op_loop(op);
    case Family::interrupt:
      return op_int(op);
    case Family::iret:
      return op_iret(op);
    case Family::trap:
      return op_trap(op);
    case Family::group_ff:
      return op_group_ff(op);
    case Family::mov_rm:
      return op_mov_rm(op);
    case Family::mov_sreg:
      return op_mov_sreg(op);
    case Family::mov_imm:
      return op_mov_imm(op);
    case Family::mov_moffs:
      return op_mov_moffs(op);
    case Family::lea:
      return op_lea(op);
    case Family::load_far:
      return op_load_far(op);
    case Family::xchg:
      return op_xchg(op);
    case Family::push_pop:
      return op_push_pop(op);
    case Family::pusha_popa:
      return op_pusha_popa(op);
    case Family::flags:
      return op_flags(op);
    case Family::xlat:
      return op_xlat(op);
    case Family::io:
      return op_io(op);
  }
}

}  // namespace pc
