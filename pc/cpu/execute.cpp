// The run loop, which runs each instruction through its cache entry, and the generic path:
// prefixes, then the opcode table, which names the family of every first byte, and the
// dispatch to the family's handler. Both tables are the description's (isa.h). The generic
// handlers are inline, so that dispatch is one jump.

#include "pc/cpu/alu_ops.h"
#include "pc/cpu/control_ops.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/data_ops.h"
#include "pc/cpu/operands.h"
#include "pc/cpu/string_ops.h"
#include "pc/cpu/translator.h"

namespace pc {

namespace {

using isa::Family;

// The handler family of every first byte, from the description.
constexpr std::array<Family, 256> opcode_table = [] {
  std::array<Family, 256> t{};
  for (unsigned op = 0; op < 256; ++op) t[op] = isa::table.opcodes[op].family;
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
  for (unsigned length = 1; isa::prefixes[op] != isa::not_a_prefix; ++length) [[unlikely]] {
      // A longer run of prefixes is refused rather than followed around the segment.
      if (length == isa::max_instruction_length) fail("instruction too long");
      const uint8_t kind = isa::prefixes[op];
      if (kind == isa::repeat_equal) {
        repeat_ = Repeat::while_equal;
      } else if (kind == isa::repeat_not_equal) {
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
