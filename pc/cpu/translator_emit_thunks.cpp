// The shared pieces every region jumps to: the entry and the exit, the interpreter's step
// from inside a region, and the byte stores to the video window.
#include "pc/cpu/translator_emit_context.h"

namespace pc::jit {

namespace {

using namespace emit;

constexpr int32_t video_plane_offset = int32_t(offsetof(State, video_plane));
// The guest registers the host's calling convention does not preserve.
constexpr Gp caller_saved[6] = {x86::rax, x86::rcx, x86::rdx, x86::rsi, x86::rdi, x86::r8};

void store_registers(x86::Assembler& a) {
  for (unsigned n = 0; n < 8; ++n) a.mov(x86::word_ptr(st, reg_offset[n]), g16[n]);
  a.mov(x86::word_ptr(st, flags_offset), x86::r13w);
}
void load_registers(x86::Assembler& a) {
  for (unsigned n = 0; n < 8; ++n) a.movzx(g32[n], x86::word_ptr(st, reg_offset[n]));
  a.movzx(flags, x86::word_ptr(st, flags_offset));
}

}  // namespace

ThunkLabels emit_thunks(CodeHolder& code, StepHelper step, VideoHelper video) {
  x86::Assembler a(&code);
  const ThunkLabels labels{a.newLabel(), a.newLabel(), a.newLabel(), a.newLabel(),
                           a.newLabel(), a.newLabel(), a.newLabel()};
  static constexpr Gp saved[6] = {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15};

  a.bind(labels.enter);  // the call left RSP 8 below a multiple of 16; six pushes and 8 more
  for (const Gp& r : saved) a.push(r);
  a.sub(x86::rsp, 8);
  a.mov(st, x86::rdi);
  a.mov(x86::qword_ptr(st, int32_t(offsetof(State, stack))), x86::rsp);
  a.mov(x86::r11, x86::rsi);  // RSI is guest SI from here on
  a.mov(ram, x86::qword_ptr(st, int32_t(offsetof(State, ram))));
  load_registers(a);
  a.xor_(x86::r12d, x86::r12d);
  a.jmp(x86::r11);

  a.bind(labels.exit);
  store_registers(a);
  a.mov(x86::qword_ptr(st, int32_t(offsetof(State, acc))), acc);
  a.add(x86::rsp, 8);
  for (int n = 5; n >= 0; --n) a.pop(saved[n]);
  a.ret();

  // Step: IP in the low word of R11, the rest of the block's count above it. Called with RSP a
  // multiple of 16 less 8; the push of that count makes it one for the helper. Returns, or
  // leaves the region when the instruction rewrote it. The second entry also loads the host
  // flags from the guest's; its own call into the body is padded by 8 so that the helper
  // still finds the stack aligned as the calling convention has it.
  const Label step_body = a.newLabel(), left = a.newLabel();
  a.bind(labels.step_flags);
  a.sub(x86::rsp, 8);
  a.call(step_body);
  a.add(x86::rsp, 8);
  a.mov(x86::r11d, flags);
  a.and_(x86::r11d, arith_flags);
  a.push(x86::r11);
  a.popfq();
  a.ret();
  a.bind(labels.step);
  a.bind(step_body);
  store_registers(a);
  a.mov(x86::r10, x86::r11);
  a.shr(x86::r10, 16);
  a.push(x86::r10);
  a.movzx(x86::esi, x86::r11w);
  a.mov(x86::rdi, st);
  a.mov(x86::rax, Imm(reinterpret_cast<uint64_t>(step)));
  a.call(x86::rax);
  a.pop(x86::r10);
  a.mov(x86::r9d, x86::eax);
  load_registers(a);
  a.test(x86::r9d, x86::r9d);
  a.jnz(left);
  a.ret();
  a.bind(left);  // out of the region, from under however many return addresses
  a.sub(acc, x86::r10);
  a.mov(x86::rsp, x86::qword_ptr(st, int32_t(offsetof(State, stack))));
  a.jmp(labels.exit);

  // Video byte: R9B to window offset R11D, to every plane (a masked one is the spare), to
  // chain-4's plane at the offset's low bits, or by a call to the device.
  a.bind(labels.video_planes);
  for (int32_t p = 0; p < 4; ++p) {
    a.mov(x86::r10, x86::qword_ptr(st, video_plane_offset + 8 * p));
    a.mov(x86::byte_ptr(x86::r10, x86::r11), x86::r9b);
  }
  a.ret();
  a.bind(labels.video_interleaved);
  a.mov(x86::r10d, x86::r11d);
  a.and_(x86::r10d, 3);
  a.mov(x86::r10, x86::qword_ptr(st, x86::r10, 3, video_plane_offset));
  a.and_(x86::r11d, 0xFFFC);
  a.mov(x86::byte_ptr(x86::r10, x86::r11), x86::r9b);
  a.ret();
  a.bind(labels.video_by_call);  // six pushes on RSP a multiple of 16 less 8, and 8 more
  for (const Gp& r : caller_saved) a.push(r);
  a.sub(x86::rsp, 8);
  a.mov(x86::rdi, st);
  a.mov(x86::esi, x86::r11d);
  a.movzx(x86::edx, x86::r9b);
  a.mov(x86::rax, Imm(reinterpret_cast<uint64_t>(video)));
  a.call(x86::rax);
  a.add(x86::rsp, 8);
  for (int n = 5; n >= 0; --n) a.pop(caller_saved[n]);
  a.ret();
  return labels;
}

}  // namespace pc::jit
