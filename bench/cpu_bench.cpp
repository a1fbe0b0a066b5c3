// Emulated instructions per second of our two engines, the interpreter and the translator,
// beside the unicorn engine, on the two kinds of machine code the show runs most: a four-voice
// mixer loop (far byte load, IMUL r/m8, ADD/ADC with immediates, compare and branch per voice)
// called once per frame, and the warp scenes' line copier, written anew each frame and called for
// 50 lines; and what the translator takes to translate a routine of a shape it has not seen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"

#ifdef TUMKA_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

void emit(Bytes& code, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) code.push_back(b);
}

constexpr uint16_t code_seg = 0x0800;
constexpr uint16_t data_seg = 0x1000;
constexpr uint16_t stack_seg = 0x2000;
constexpr uint16_t sample_seg = 0x3000;  // voice v plays at sample_seg + 1000h * v
constexpr uint16_t out_seg = 0x7000;
constexpr uint16_t picture_seg = 0x7000;
constexpr uint16_t screen_seg = 0x9000;  // plain RAM: the comparison is about the CPU
constexpr uint16_t samples_per_frame = 300;

// Data segment layout of the mixer loop.
constexpr uint8_t tick_countdown = 0x00, voice_ptr = 0x10, voice_frac = 0x30, voice_volume = 0x40,
                  voice_end = 0x50, out_segment = 0x60;

Bytes mixer_code() {
  Bytes c = {0xB8,
             uint8_t(data_seg),
             uint8_t(data_seg >> 8),  // mov ax,data_seg
             0x8E,
             0xD8,  // mov ds,ax
             0xB9,
             uint8_t(samples_per_frame),
             uint8_t(samples_per_frame >> 8),  // mov cx,n
             0x31,
             0xFF};  // xor di,di
  const size_t sample = c.size();
  emit(c, {0xFF, 0x0E, tick_countdown, 0x00,  // dec word [tick_countdown]
           0x75, 0x00,                        // jnz (the tick is never due here)
           0x31, 0xD2});                      // xor dx,dx
  for (uint8_t v = 0; v < 4; ++v) {
    const uint8_t ptr = uint8_t(voice_ptr + 4 * v), w = uint8_t(2 * v);
    emit(c, {0x8B, 0x1E, ptr,
             0x00,  // mov bx,[ptr]
             0x8E, 0x06, uint8_t(ptr + 2),
             0x00,              // mov es,[ptr+2]
             0x26, 0x8A, 0x07,  // mov al,es:[bx]
             0xF6, 0x2E, uint8_t(voice_volume + w),
             0x00,        // imul byte [vol]
             0x01, 0xC2,  // add dx,ax
             0x81, 0x06, uint8_t(voice_frac + w),
             0x00, 0x00, 0x40,  // add [frac],imm
             0x81, 0xD3, 0x01,
             0x00,  // adc bx,imm
             0x89, 0x1E, ptr,
             0x00,  // mov [ptr],bx
             0x3B, 0x1E, uint8_t(voice_end + w),
             0x00,          // cmp bx,[end]
             0x73, 0x00});  // jae (not here)
  }
  emit(c, {0x8E, 0x06, out_segment, 0x00,  // mov es,[out_segment]
           0x88, 0xF0,                     // mov al,dh
           0x34, 0x80,                     // xor al,80h
           0xAA,                           // stosb
           0x49,                           // dec cx
           0x0F, 0x85});                   // jnz sample
  const uint16_t back = uint16_t(sample - (c.size() + 2));
  emit(c, {uint8_t(back), uint8_t(back >> 8), 0xCB});
  return c;
}

// The mixer's variables as every frame starts them.
Bytes mixer_data() {
  Bytes d(0x62, 0);
  d[tick_countdown] = d[tick_countdown + 1] = 0xFF;
  for (unsigned v = 0; v < 4; ++v) {
    const uint16_t seg = uint16_t(sample_seg + 0x1000 * v);
    d[voice_ptr + 4 * v + 2] = uint8_t(seg), d[voice_ptr + 4 * v + 3] = uint8_t(seg >> 8);
    d[voice_volume + 2 * v] = uint8_t(16 * (v + 1));
    d[voice_end + 2 * v] = d[voice_end + 2 * v + 1] = 0xFF;
  }
  d[out_segment] = uint8_t(out_seg), d[out_segment + 1] = uint8_t(out_seg >> 8);
  return d;
}

Bytes line_copier_code(unsigned frame) {
  Bytes c = {0x8E, 0xD8, 0xA4};
  for (unsigned t = 0; t < 79; ++t) {
    const int16_t d = t == 0 ? -1 : int16_t((t + frame) % 3 == 0);
    emit(c, {0x81, 0xC6, uint8_t(d), uint8_t(uint16_t(d) >> 8), 0xA4});
  }
  c.push_back(0xCB);
  return c;
}

template <pc::CpuEngine Engine>
struct Ours {
  pc::Memory memory;
  pc::PortBus ports;
  pc::Clock clock;
  pc::Cpu cpu{memory, ports, clock};

  Ours() {
    cpu.set_engine(Engine);
    for (uint32_t a = 0x30000; a < 0x70000; ++a) memory.ram()[a] = uint8_t(a * 13);
  }
  void write(uint16_t seg, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) memory.write8(pc::FarPtr{uint16_t(i), seg}, bytes[i]);
  }
  void call(uint16_t seg) {
    cpu.regs.ss = stack_seg;
    cpu.regs.sp = 0xFFFE;
    cpu.call_far({0, seg});
  }
  void set_di(uint16_t di) { cpu.regs.di = di; }
  void set_line(uint16_t ax, uint16_t si, uint16_t es) {
    cpu.regs.ax = ax, cpu.regs.si = si, cpu.regs.es = es;
  }
  void code_written(uint16_t) {}  // our cache sees every write
};

void count_instructions(benchmark::State& state, uint64_t per_iteration) {
  state.counters["instructions/s"] = benchmark::Counter(
      double(per_iteration) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Instructions of one frame's work, minus the exit stub's trap that only we execute.
uint64_t mixer_frame_instructions() {
  Ours<pc::CpuEngine::interpreter> m;
  m.write(code_seg, mixer_code());
  m.write(data_seg, mixer_data());
  m.call(code_seg);
  return m.cpu.instructions_executed() - 1;
}
uint64_t line_copier_frame_instructions() {
  return 50 * (2 + 79 * 2 + 1);
}

// One frame of the mixer: 300 samples of four voices.
template <class Engine>
void mixer_workload(benchmark::State& state) {
  Engine m;
  m.write(code_seg, mixer_code());
  const Bytes data = mixer_data();
  for (auto _ : state) {
    m.write(data_seg, data);
    m.call(code_seg);
  }
  count_instructions(state, mixer_frame_instructions());
}

// One frame of a warp: the line copier written anew, then called for 50 lines. Its bytes repeat
// every third frame; they are made before the timing, which is about the machine's work.
template <class Engine>
void line_copier_workload(benchmark::State& state) {
  Engine m;
  const Bytes versions[3] = {line_copier_code(0), line_copier_code(1), line_copier_code(2)};
  unsigned frame = 0;
  for (auto _ : state) {
    m.write(code_seg, versions[frame++ % 3]);
    m.code_written(code_seg);
    m.set_di(0);
    for (uint16_t line = 0; line < 50; ++line) {
      m.set_line(picture_seg, uint16_t(320 * 4 * line), screen_seg);
      m.call(code_seg);
    }
  }
  count_instructions(state, line_copier_frame_instructions());
}

using Interpreter = Ours<pc::CpuEngine::interpreter>;
using Translator = Ours<pc::CpuEngine::translator>;

// A routine of the credits' kind: MOV DS,AX, then 320 LODSB and STOSB in an order of its own
// (`shape`), then RETF.
Bytes scaler_code(uint32_t shape) {
  Bytes c = {0x8E, 0xD8};
  for (unsigned i = 0; i < 320; ++i) {
    shape = shape * 1664525u + 1013904223u;
    c.push_back(shape >> 31 ? 0xAC : 0xAA);
  }
  c.push_back(0xCB);
  return c;
}

// What a routine of a new shape costs the translator: written, then called twice (translated at
// the first call whatever came before, run translated at the second). The counter is in the
// routines' instructions translated per second.
void BM_cpu_translate_new_routine(benchmark::State& state) {
  Translator m;
  m.cpu.set_translate_after(0);
  std::vector<Bytes> shapes;
  for (uint32_t s = 0; s < 1000; ++s) shapes.push_back(scaler_code(s));
  unsigned next = 0;
  for (auto _ : state) {
    m.write(code_seg, shapes[next++ % shapes.size()]);
    for (int call = 0; call < 2; ++call) {
      m.set_line(picture_seg, 0, screen_seg);
      m.set_di(0);
      m.cpu.regs.flags &= uint16_t(~pc::DF);
      m.call(code_seg);
    }
  }
  count_instructions(state, 322);
}
BENCHMARK(BM_cpu_translate_new_routine);

void BM_cpu_mixer_interpreter(benchmark::State& state) {
  mixer_workload<Interpreter>(state);
}
BENCHMARK(BM_cpu_mixer_interpreter);
void BM_cpu_mixer_translator(benchmark::State& state) {
  mixer_workload<Translator>(state);
}
BENCHMARK(BM_cpu_mixer_translator);
void BM_cpu_line_copier_interpreter(benchmark::State& state) {
  line_copier_workload<Interpreter>(state);
}
BENCHMARK(BM_cpu_line_copier_interpreter);
void BM_cpu_line_copier_translator(benchmark::State& state) {
  line_copier_workload<Translator>(state);
}
BENCHMARK(BM_cpu_line_copier_translator);

#ifdef TUMKA_HAVE_UNICORN

struct Theirs {
  uc_engine* uc = nullptr;
  Theirs() {
    uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    uc_mem_map(uc, 0, pc::Memory::size, UC_PROT_ALL);
    Bytes samples(0x40000);
    for (uint32_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t((0x30000 + i) * 13);
    uc_mem_write(uc, 0x30000, samples.data(), samples.size());
  }
  ~Theirs() { uc_close(uc); }
  void write(uint16_t seg, const Bytes& bytes) {
    uc_mem_write(uc, uint64_t(seg) << 4, bytes.data(), bytes.size());
  }
  void set(int reg, uint32_t v) { uc_reg_write(uc, reg, &v); }
  void set_di(uint16_t di) { set(UC_X86_REG_DI, di); }
  void set_line(uint16_t ax, uint16_t si, uint16_t es) {
    set(UC_X86_REG_AX, ax);
    set(UC_X86_REG_SI, si);
    set(UC_X86_REG_ES, es);
  }
  // unicorn keeps translated code until told that it changed.
  void code_written(uint16_t seg) {
    uc_ctl_remove_cache(uc, uint64_t(seg) << 4, (uint64_t(seg) << 4) + 0x200);
  }
  // A far call from outside: the return address points at F000:0000, where the run stops.
  void call(uint16_t seg) {
    static const Bytes return_address = {0x00, 0x00, 0x00, 0xF0};
    uc_mem_write(uc, (uint64_t(stack_seg) << 4) + 0xFFFA, return_address.data(), 4);
    set(UC_X86_REG_SS, stack_seg);
    set(UC_X86_REG_SP, 0xFFFA);
    set(UC_X86_REG_CS, seg);
    set(UC_X86_REG_IP, 0);
    uc_emu_start(uc, uint64_t(seg) << 4, 0xF0000, 0, 0);
  }
};

void BM_cpu_mixer_unicorn(benchmark::State& state) {
  mixer_workload<Theirs>(state);
}
BENCHMARK(BM_cpu_mixer_unicorn);
void BM_cpu_line_copier_unicorn(benchmark::State& state) {
  line_copier_workload<Theirs>(state);
}
BENCHMARK(BM_cpu_line_copier_unicorn);

#endif

}  // namespace
