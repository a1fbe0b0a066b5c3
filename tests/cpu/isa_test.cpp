// The description of the instruction set (isa.h) against the interpreter's generic path, which
// decodes as it goes and does not read the description's forms: over random bytes after every
// opcode and ModRM reg field, the description accepts exactly what the interpreter accepts,
// gives the length the interpreter runs past and the cycles it charges, and its flags read and
// written are what the interpreter reads and writes. The decoded-instruction cache and the
// translator decode through the description, so a fault here is theirs too.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cpu_rig.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/isa_decode.h"
#include "pc/memory_map.h"

namespace pc::test {
namespace {

using isa::Family;

// DS, ES and SS are one segment, so every store an instruction makes lands in it.
constexpr uint16_t data_seg = 0x1000;
constexpr uint16_t code_seg = 0x3000;
constexpr uint16_t code_ip = 0x0100;

// What one instruction left: the registers, the data segment, or the interpreter's refusal.
struct Outcome {
  std::optional<std::string> error;
  Regs regs;
  uint16_t ip_after = 0;
  Nanos took = 0;
  std::vector<uint8_t> data;
};

// A CPU on the generic path that runs one instruction and is then sent to the exit stub.
class OneInstruction {
 public:
  OneInstruction() {
    cpu_.set_decode_cache(false);
    clock_.add_source(&alarm_);
    cpu_.set_boundary_hook([this] {
      // A look at interrupts that a refused instruction of the last run left asked for.
      if (clock_.now() == started_) return;
      ip_after_ = cpu_.regs.ip;
      took_ = clock_.now() - started_;
      alarm_.at = never;
      clock_.reschedule();
      cpu_.regs.cs = memory_map::bios_rom_seg, cpu_.regs.ip = 0;
    });
    std::mt19937 rng(11);
    data_.resize(0x10000);
    for (uint8_t& b : data_) b = uint8_t(rng());
  }

  Outcome run(const uint8_t* code, unsigned size, const Regs& start) {
    uint8_t* ram = memory_.ram();
    std::memcpy(ram + (uint32_t(data_seg) << 4), data_.data(), data_.size());
    std::memcpy(ram + (uint32_t(code_seg) << 4) + code_ip, code, size);
    cpu_.regs = start;
    started_ = clock_.now();
    alarm_.at = started_ + 1;  // due once the instruction has run
    clock_.reschedule();
    Outcome out;
    try {
      cpu_.call_far({code_ip, code_seg});
    } catch (const CpuError& e) {
      out.error = e.what();
      return out;
    }
    out.regs = cpu_.regs;
    out.ip_after = ip_after_;
    out.took = took_;
    out.data.assign(ram + (uint32_t(data_seg) << 4), ram + (uint32_t(data_seg) << 4) + 0x10000);
    return out;
  }

 private:
  struct Alarm : EventSource {
    Nanos at = never;
    Nanos next_event() const override { return at; }
    void on_event(Nanos) override {}
  };
  Memory memory_;
  PortBus ports_;
  Clock clock_;
  Cpu cpu_{memory_, ports_, clock_};
  Alarm alarm_;
  Nanos started_ = 0, took_ = 0;
  uint16_t ip_after_ = 0;
  std::vector<uint8_t> data_;
};

// Forms after which the interpreter lets no event in before the next instruction: STI, and
// loading SS (POP SS, MOV SS).
bool holds_off_interrupts(const isa::Instruction& x) {
  return x.opcode == 0xFB || x.opcode == 0x17 || (x.opcode == 0x8E && x.reg == isa::seg_ss);
}

// Forms whose next IP is not where the instruction ends or a displacement from there.
bool goes_elsewhere(const isa::Form& f) {
  switch (f.family) {
    case Family::ret:
    case Family::interrupt:
    case Family::iret:
    case Family::trap:
      return true;
    case Family::jmp:
    case Family::call:
      return f.imm == isa::Imm::far;
    case Family::group_ff:
      return f.kind != isa::Kind::inc_dec && f.kind != isa::Kind::push;
    default:
      return false;
  }
}

bool branches(const isa::Form& f) {
  return f.imm == isa::Imm::rel8 || f.imm == isa::Imm::rel16;
}

// The flags a form writes with these operands: a shift or rotate whose count masks to 0 writes
// none.
uint16_t flags_written(const isa::Form& f, const isa::Instruction& x, const Regs& r) {
  if (f.family != Family::shift) return f.writes;
  const unsigned count = f.src == isa::Arg::one ? 1 : f.src == isa::Arg::cl ? r.cx : x.imm;
  return (count & 0x1F) == 0 ? 0 : f.writes;
}

std::string bytes_of(const uint8_t* code, unsigned n) {
  std::string s;
  char b[4];
  for (unsigned i = 0; i < n; ++i) std::snprintf(b, sizeof b, " %02X", code[i]), s += b;
  return s;
}

TEST(InstructionSet, AgreesWithTheInterpreterOnEveryForm) {
  OneInstruction cpu;
  std::mt19937 rng(5);
  // Never CS: a store there would change what the next run reads.
  constexpr uint8_t overrides[] = {0x26, 0x36, 0x3E};
  constexpr uint8_t repeats[] = {0xF2, 0xF3};
  int checked_lengths = 0, checked_flags = 0;
  for (unsigned op = 0; op < 256; ++op) {
    if (isa::prefixes[op] != isa::not_a_prefix) continue;
    for (unsigned sample = 0; sample < 48; ++sample) {
      uint8_t code[24];
      for (uint8_t& b : code) b = uint8_t(rng());
      unsigned at = 0;
      // Each prefix now and then (strings never repeated: a repetition may run no time at all).
      if (rng() % 4 == 0) code[at++] = overrides[rng() % 3];
      if (rng() % 8 == 0 && isa::table.opcodes[op].family != Family::string)
        code[at++] = repeats[rng() % 2];
      code[at] = uint8_t(op);
      if (op == isa::two_byte_escape) {
        if (sample % 4 != 0) code[at + 1] = uint8_t(0x80 | (rng() & 15));
      } else {  // every reg field, in the register and the memory forms
        code[at + 1] = uint8_t((code[at + 1] & 0xC7) | (sample & 7) << 3);
        if (sample & 8) code[at + 1] |= 0xC0;
      }

      const isa::Instruction x = isa::decode(code, isa::max_instruction_length - 1);
      const std::string where = "bytes" + bytes_of(code, 8);
      Regs start;
      for (uint16_t Regs::*r :
           {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di, &Regs::bp, &Regs::sp})
        start.*r = uint16_t(rng());
      start.ds = start.es = start.ss = data_seg;
      start.flags = uint16_t(0x0002 | (rng() & (isa::arith_flags | DF)));
      const Outcome a = cpu.run(code, sizeof code, start);

      if (!x.form) {
        ASSERT_TRUE(a.error) << "the interpreter runs what the description refuses: " << where;
        EXPECT_NE(a.error->find("unimplemented instruction"), std::string::npos) << *a.error;
        continue;
      }
      const isa::Form& f = *x.form;
      // A native function of a random number; the next instruction run too.
      if (f.family == Family::trap || holds_off_interrupts(x)) continue;
      if (a.error && a.error->find("divide error") != std::string::npos) continue;
      ASSERT_FALSE(a.error) << *a.error << " where the description accepts " << where;
      if (goes_elsewhere(f)) continue;

      const uint16_t next = uint16_t(code_ip + x.length);
      // A conditional branch or loop taken costs more; whether it was is told by where it went.
      const bool conditional =
          f.family == Family::jcc_short || f.family == Family::jcc_near || f.family == Family::loop;
      const bool taken = conditional && a.ip_after == uint16_t(next + x.rel);
      if (branches(f)) {
        EXPECT_TRUE(a.ip_after == next || a.ip_after == uint16_t(next + x.rel))
            << "length " << int(x.length) << ", IP " << a.ip_after - code_ip << ": " << where;
      } else {
        EXPECT_EQ(a.ip_after, next) << where;
      }
      if (!conditional || x.rel != 0) {
        const unsigned cycles = x.cycles + (taken ? isa::branch_taken : 0);
        EXPECT_EQ(a.took, Nanos(cycles) * cost::ns_per_cycle) << where;
      }
      ++checked_lengths;
      if (branches(f)) continue;

      // The flags it does not read change nothing else; those it writes do not depend on what
      // they were, the others stay as they were.
      const uint16_t flip = uint16_t(rng() & isa::arith_flags & ~f.reads);
      Regs other = start;
      other.flags ^= flip;
      const Outcome b = cpu.run(code, sizeof code, other);
      ASSERT_FALSE(b.error) << *b.error << ": " << where;
      const uint16_t written = flags_written(f, x, start);
      EXPECT_EQ(uint16_t((a.regs.flags ^ b.regs.flags) & isa::arith_flags), flip & ~written)
          << "reads " << f.reads << " writes " << written << ": " << where;
      for (uint16_t Regs::*r : {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di,
                                &Regs::bp, &Regs::sp, &Regs::ds, &Regs::es, &Regs::ss})
        EXPECT_EQ(a.regs.*r, b.regs.*r) << where;
      EXPECT_TRUE(a.data == b.data) << "memory depends on flags it does not read: " << where;
      ++checked_flags;
    }
  }
  EXPECT_GT(checked_lengths, 4000);
  EXPECT_GT(checked_flags, 3000);
}

}  // namespace
}  // namespace pc::test
