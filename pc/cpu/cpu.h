#pragma once
// The real-mode x86 CPU (8086/80186 subset the show's machine code needs): an interpreter, and
// a translator that turns hot code into host code and runs the machine exactly as the
// interpreter does (translator.h).
// Instructions run as their bytes in emulated memory are when they execute, so code that was
// just written or patched runs as written: decoded instructions are cached by linear address
// and forgotten when a byte they came from is written. Each instruction charges its cost to the
// clock; at instruction boundaries the CPU lets the machine run due events and take interrupts.
//
// The implementation is split by concern: isa.h (the description of the instruction set the
// decoders are made from) and isa_decode.h (decoding with it), cpu.cpp (entries, boundary,
// errors, native bridge), execute.cpp (run loop, prefixes, the opcode table), decode_cache.cpp
// and decoded_ops.h (the instruction cache and the handlers of cached instructions), bus.h
// (memory, stack and fetch fast paths), modrm.h and operands.h (operand decoding), alu.h/alu.cpp
// (arithmetic and flags), and the instruction families alu_ops.h, string_ops.h, control_ops.h
// (jumps, calls, interrupts) and data_ops.h (moves, stack, ports, flag instructions), all inline
// in execute.cpp; cost.h holds the cycle counts as the handlers charge them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu/regs.h"
#include "pc/far_ptr.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

// An opcode outside the implemented set, a divide error, or a trap to an unknown native
// function.
class CpuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which engine runs the machine code. Both give the same machine, to the bit and the
// nanosecond; the translator is faster where code runs often.
enum class CpuEngine : uint8_t { interpreter, translator };

struct TranslatorStats {
  uint64_t regions = 0;       // regions translated
  uint64_t runs = 0;          // times a region ran
  uint64_t instructions = 0;  // instructions run in regions
  uint64_t flushes = 0;       // times the translated code was dropped whole
  uint64_t code_bytes = 0;    // host code in use
};

class Translator;

class Cpu : private CodeWatch {
 public:
  using Native = std::function<void()>;
  enum class StubReturn { far_return, interrupt_return };

  Cpu(Memory& memory, PortBus& ports, Clock& clock);
  ~Cpu() override;
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  Regs regs;

  // Called at an instruction boundary whenever the clock has an event due or poll_interrupts()
  // was asked for; the machine runs its events there and may call take_interrupt().
  void set_boundary_hook(std::function<void()> hook) { boundary_hook_ = std::move(hook); }
  void poll_interrupts() { attention_.set(Attention::poll); }

  // Native bridge: writes a stub (trap opcode, function number, then RETF or IRET) into the
  // BIOS ROM area and returns its far address. Executing the stub calls `fn`.
  FarPtr add_native(Native fn, StubReturn kind);
  // How many there are (with the stub that ends a run), and the ones added after the first
  // `count` forgotten, for whoever puts the stubs' bytes back as they were before those were
  // added: the next add_native makes the same stub again.
  size_t natives() const { return natives_.size(); }
  void forget_natives_after(size_t count) { natives_.resize(std::min(count, natives_.size())); }

  // Entry from C++: pushes a far return address into a stub that ends the run, jumps to
  // `target` and interprets until that return is taken. Registers are as the caller set them.
  void call_far(FarPtr target);
  // Entry from C++ as hardware does it: pushes FLAGS, CS, IP (a stub that ends the run), clears
  // IF and TF, jumps through the IVT and interprets until the handler's IRET.
  void interrupt(uint8_t vector);
  // At an instruction boundary while running: push FLAGS, CS, IP and go on in the handler.
  void take_interrupt(uint8_t vector);

  // Off, every instruction takes the generic path, decoded from memory as it runs: the reference
  // the instruction cache is compared with. On by default.
  void set_decode_cache(bool on) { decode_cache_on_ = on; }
  bool decode_cache() const { return decode_cache_on_; }

  // The interpreter by default. Asking for the translator where it cannot run (not an x86-64
  // host, no executable memory) keeps the interpreter and returns false with the reason in
  // `why`; engine() says which runs.
  bool set_engine(CpuEngine engine, std::string* why = nullptr);
  CpuEngine engine() const { return translator_ ? CpuEngine::translator : CpuEngine::interpreter; }
  // The engine a program uses unless told otherwise: the translator on x86-64.
  static CpuEngine default_engine();
  // Code is translated when the run loop has arrived at it this many times (1: at once), more
  // where it was rewritten soon after, and not right after an event. 0: at every first arrival,
  // whatever came before (the engine tests' setting: the most code translated).
  void set_translate_after(unsigned arrivals);
  TranslatorStats translator_stats() const;

  bool running() const { return depth_ > 0; }
  bool interrupts_enabled() const { return regs.flags & IF; }
  uint64_t instructions_executed() const { return executed_; }
  // Word accesses that wrapped from offset FFFFh to 0 of their segment, as the 8086 does (an
  // 80286 or later would fault there instead).
  uint64_t segment_wraps() const { return segment_wraps_; }

 private:
  // One decoded ModRM operand: a register number, or a segment base and an offset.
  struct Operand {
    bool is_memory = false;
    uint8_t reg = 0;  // the ModRM reg field (register or group sub-opcode)
    uint8_t rm = 0;   // register number when !is_memory
    uint32_t base = 0;
    uint16_t offset = 0;
  };
  enum class Repeat : uint8_t { none, while_equal, while_not_equal };

  // The instruction cache: one entry per linear address of plain RAM, filled when the
  // instruction there first runs and emptied when a byte it was decoded from is written. An
  // entry holds the instruction's handler with its operands resolved, or `generic`, which
  // decodes it afresh from memory every time (the forms without a handler of their own).
  struct Decoded;
  using Handler = void (*)(Cpu&, const Decoded&);
  struct Decoded {
    Handler run = nullptr;  // null: not decoded
    uint8_t length = 0;
    uint8_t cycles = 0;
    uint8_t rm = 0;   // register number, or the addressing form (8: a plain 16-bit address)
    uint8_t reg = 0;  // the ModRM reg field, or a register named by the opcode
    uint8_t seg = 0;  // segment register number of a memory operand
    uint16_t disp = 0;
    uint16_t imm = 0;
    // The next instruction follows in the same page and this one does not branch: its
    // handler may go on to the next entry itself.
    bool chains = false;
  };
  static constexpr unsigned cache_page_size = 1u << Memory::code_page_bits;
  using CachePage = std::array<Decoded, cache_page_size>;
  // Cached instructions are at most this long and lie wholly in their segment and below the
  // video window; anything else is decoded from memory as it runs.
  static constexpr uint16_t max_cached_length = 8;
  struct Fast;  // decoded_ops.h: the handlers
  Decoded& cached(uint32_t linear);
  void decode(uint32_t linear, Decoded& d);  // decode_cache.cpp
  void code_written(uint32_t linear, unsigned count) override;
  void mark_code(uint32_t linear);  // the page holds code: Memory and the translator hear of it
  void forget_code(uint32_t linear, unsigned count);
  static void generic(Cpu& cpu, const Decoded& d);
  // execute.cpp: the run loop and the dispatch by the opcode table.
  void run();  // until the exit stub of this nesting level is reached
  void step();
  uint32_t execute_one();  // the instruction at CS:IP; returns its cycles, charges nothing
  // The same, out of line, for the translator's regions, which charge the cycles themselves.
  uint32_t run_in_place();
  void execute(uint8_t op);
  void at_boundary();
  [[noreturn]] void op_invalid(uint8_t op);
  [[noreturn]] void fail(const char* what);

  // bus.h: memory, fetch and stack, with direct RAM access outside the video window.
  uint8_t read8(uint32_t linear) const;
  void write8(uint32_t linear, uint8_t value);
  uint16_t read16(uint32_t base, uint16_t offset);
  void write16(uint32_t base, uint16_t offset, uint16_t value);
  uint32_t wrap_to_segment_start(uint32_t base);
  void open_code_window();
  uint8_t fetch8();
  uint16_t fetch16();
  void push(uint16_t value);
  uint16_t pop();
  uint32_t data_base();   // DS or the override
  uint32_t stack_base();  // SS or the override
  uint16_t& reg16(unsigned n);
  uint8_t& reg8(unsigned n);
  uint16_t& sreg(unsigned n);

  // modrm.h and operands.h: ModRM decoding and operand access for byte (uint8_t) and word
  // (uint16_t) forms.
  Operand decode_modrm();
  template <class T>
  T get(const Operand& o);
  template <class T>
  void set(const Operand& o, T v);
  template <class T>
  T& reg(unsigned n);
  template <class T>
  T fetch();

  // alu_ops.h: the instruction families over register/memory operands.
  void op_alu_rm(uint8_t op);     // 00-3D: the eight ALU ops, r/m and accumulator forms
  void op_alu_group(uint8_t op);  // 80-83
  void op_test(uint8_t op);       // 84, 85, A8, A9
  void op_inc_dec_reg(uint8_t op);
  void op_group_fe(uint8_t op);  // INC/DEC r/m8
  void op_group_f6(uint8_t op);  // TEST/NOT/NEG/MUL/IMUL/DIV/IDIV
  void op_imul_imm(uint8_t op);  // 69, 6B
  void op_shift(uint8_t op);     // C0, C1, D0-D3
  void op_cbw_cwd(uint8_t op);

  // string_ops.h
  void op_string(uint8_t op);  // A4-A7, AA-AF
  bool string_iteration(uint8_t op);

  // control_ops.h
  void op_jcc_short(uint8_t op);
  void op_jcc_near(uint8_t op);  // 0F 80-8F (the only 0F forms)
  void op_jmp(uint8_t op);       // E9, EA, EB
  void op_call(uint8_t op);      // E8, 9A
  void op_ret(uint8_t op);       // C2, C3, CA, CB
  void op_loop(uint8_t op);      // E0-E3
  void op_int(uint8_t op);       // CC, CD
  void op_iret(uint8_t op);
  void op_trap(uint8_t op);      // F1: the native bridge
  void op_group_ff(uint8_t op);  // INC/DEC/CALL/JMP/PUSH r/m16
  void enter_interrupt(uint8_t vector);
  bool condition(unsigned cc) const;

  // data_ops.h
  void op_mov_rm(uint8_t op);     // 88-8B
  void op_mov_sreg(uint8_t op);   // 8C, 8E
  void op_mov_imm(uint8_t op);    // B0-BF, C6, C7
  void op_mov_moffs(uint8_t op);  // A0-A3
  void op_lea(uint8_t op);
  void op_load_far(uint8_t op);  // C4 LES, C5 LDS
  void op_xchg(uint8_t op);      // 86, 87, 90-97
  void op_push_pop(uint8_t op);  // registers, segment registers, immediates, 8F
  void op_pusha_popa(uint8_t op);
  void op_flags(uint8_t op);  // PUSHF, POPF, LAHF, SAHF, CLC...STD, CMC
  void op_xlat(uint8_t op);
  void op_io(uint8_t op);  // E4-E7, EC-EF

  friend class Translator;

  // The native bridge's trap, and the number of the stub that ends a run (at F000:0000).
  static constexpr uint8_t trap_opcode = 0xF1;
  static constexpr uint16_t exit_native = 0;

  Memory& mem_;
  PortBus& ports_;
  Clock& clock_;
  uint8_t* ram_;
  const uint8_t* code_pages_;  // Memory's flags: pages that hold cached instructions
  std::vector<std::unique_ptr<CachePage>> cache_;
  // Effective address of each addressing form (isa.h): the two registers added to the
  // displacement, zero_ where a form has fewer.
  static constexpr uint16_t zero_ = 0;
  std::array<const uint16_t*, 9> ea_first_{}, ea_second_{};
  std::function<void()> boundary_hook_;
  std::deque<Native> natives_;  // stable while a native adds another
  // What the run loop must look at before the next instruction: bits of one word, set and
  // cleared as the whole word so that the loop's test never waits on a narrower store.
  struct Attention {
    static constexpr uint32_t poll = 1;
    static constexpr uint32_t interrupt_shadow = 2;  // STI / MOV SS: after the next instruction
    static constexpr uint32_t stop = 4;              // the exit stub ran: end the innermost run()
    uint32_t bits = 0;

    bool any() const { return bits != 0; }
    bool has(uint32_t b) const { return (bits & b) != 0; }
    void set(uint32_t b) { bits |= b; }
    void clear(uint32_t b) { bits &= ~b; }
  };
  Attention attention_;
  int depth_ = 0;
  bool decode_cache_on_ = true;
  std::unique_ptr<Translator> translator_;
  unsigned translate_after_ = 2;
  uint64_t executed_ = 0;
  uint64_t segment_wraps_ = 0;

  // Per-instruction decoder state. A native function's nested run reuses it; the trap that
  // called the native fetches nothing afterwards.
  static constexpr uint16_t code_window = 32;  // longer than any instruction with its prefixes
  const uint8_t* code_ = nullptr;              // the bytes from CS:start_ip_ on, or null
  uint16_t start_ip_ = 0;
  uint8_t opcode_ = 0;
  int8_t segment_override_ = -1;  // segment register number, or -1
  Repeat repeat_ = Repeat::none;
  uint32_t cycles_ = 0;
};

}  // namespace pc
