#include "pc/clib.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "pc/machine.h"

namespace pc {

namespace {

Machine& m() {
  return Machine::bound();
}

Nanos access_cost(const Machine& mc, uint32_t linear) {
  return Memory::in_video_window(linear & (Memory::size - 1)) ? mc.costs.video : mc.costs.ram;
}

template <class Access>
[[gnu::noinline]] auto after_service(Machine& mc, Access access) {
  mc.service();
  return access(mc.memory);
}

// One byte's or word's access at `p`: charged, then made by `access`. An access whose charge has
// something to run makes the call out of line; the others are a few instructions without one.
template <class Access>
[[gnu::always_inline]] inline auto single_access(FarPtr p, Access access) {
  Machine& mc = m();
  if (mc.charge_due(access_cost(mc, p.linear()))) [[unlikely]]
    return after_service(mc, access);
  return access(mc.memory);
}

// Of `count` elements of `size` bytes from `p` on, how many lie wholly in p's segment without
// wrapping it, start on the same side of each edge of the video window as the first (so each
// costs the same), and end below 1 MiB: a run whose bytes are one piece of linear memory.
uint32_t uniform_run(FarPtr p, uint32_t count, uint32_t size) {
  const uint32_t linear = p.linear();
  const uint32_t edge = linear < Memory::video_base             ? Memory::video_base
                        : linear < Memory::video_base + 0x20000 ? Memory::video_base + 0x20000
                                                                : Memory::size;
  const uint32_t in_segment = (0x10000u - p.off) / size;
  const uint32_t before_edge = (edge - linear + size - 1) / size;
  const uint32_t below_top = (Memory::size - linear) / size;
  return std::min({count, in_segment, before_edge, below_top});
}

// `steps` accesses (or pairs of them) costing `cost` each, in order. Runs of them that no event
// can interrupt are made by `quiet(first, n)` at once and charged together; a step whose
// charge has something to run is `one(i)`, which charges and services one access at a time as
// the byte-by-byte path does, so every event and interrupt lands on the same nanosecond.
template <class Quiet, class One>
void in_runs(Machine& mc, uint32_t steps, Nanos cost, Quiet quiet, One one) {
  for (uint32_t i = 0; i < steps;) {
    const uint32_t n = uint32_t(std::min<uint64_t>(steps - i, mc.quiet_accesses(cost)));
    if (n > 0) {
      quiet(i, n);
      mc.charge_quiet(cost, n);
      i += n;
    }
    if (i < steps) one(i++);
  }
}

// The bytes of `count` from `dst` on, byte i being `byte(i)`, stored as pokeb stores each;
// `write(linear, first, n)` stores a run of them that lies in one piece of linear memory.
template <class Write, class Byte>
void store_bytes(FarPtr dst, uint16_t count, Write write, Byte byte) {
  Machine& mc = m();
  for (uint32_t done = 0; done < count;) {
    const FarPtr at = dst + uint16_t(done);
    const uint32_t n = uniform_run(at, count - done, 1);
    in_runs(
        mc, n, access_cost(mc, at.linear()),
        [&](uint32_t first, uint32_t k) { write(at.linear() + first, done + first, k); },
        [&](uint32_t i) { pokeb(at + uint16_t(i), byte(done + i)); });
    done += n;
  }
}

// A DOS call's own overhead, beyond the accesses it makes.
constexpr Nanos dos_call_cost = 20'000;
// The colour DOS asks the teletype for in graphics modes: light grey.
constexpr uint8_t console_colour = 7;

}  // namespace

uint8_t inp(uint16_t port) {
  m().charge(m().costs.port);
  return m().ports.in(port);
}

void outp(uint16_t port, uint8_t value) {
  m().charge(m().costs.port);
  m().ports.out(port, value);
}

void outpw(uint16_t port, uint16_t value) {
  m().charge(m().costs.port);
  m().ports.out16(port, value);
}

void outsb(uint16_t port, FarPtr src, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) outp(port, peekb(src + i));
}

uint8_t peekb(FarPtr p) {
  return single_access(p, [p](Memory& memory) { return memory.read8(p); });
}

void pokeb(FarPtr p, uint8_t value) {
  single_access(p, [p, value](Memory& memory) { memory.write8(p, value); });
}

uint16_t peekw(FarPtr p) {
  return single_access(p, [p](Memory& memory) { return memory.read16(p); });
}

void pokew(FarPtr p, uint16_t value) {
  single_access(p, [p, value](Memory& memory) { memory.write16(p, value); });
}

// Each byte is read, then written, each access charged: in runs as long as both pointers stay
// uniform. A run whose bytes overlap ahead of the reads is copied a byte at a time, so it
// repeats what it has just written, as the byte-by-byte copy does.
void far_memcpy(FarPtr dst, FarPtr src, uint16_t count) {
  Machine& mc = m();
  std::array<uint8_t, 1024> bytes;  // a piece of a run at a time, with no allocation per copy
  for (uint32_t done = 0; done < count;) {
    const FarPtr from = src + uint16_t(done), to = dst + uint16_t(done);
    const uint32_t n =
        std::min(uniform_run(from, count - done, 1), uniform_run(to, count - done, 1));
    const uint32_t source = from.linear(), target = to.linear();
    const auto quiet = [&](uint32_t first, uint32_t k) {
      if (target > source && target < source + k) {
        for (uint32_t i = first; i < first + k; ++i)
          mc.memory.write8(target + i, mc.memory.read8(source + i));
        return;
      }
      for (uint32_t i = first; i < first + k; i += uint32_t(bytes.size())) {
        const uint32_t piece = std::min(first + k - i, uint32_t(bytes.size()));
        mc.memory.read(source + i, bytes.data(), piece);
        mc.memory.write(target + i, bytes.data(), piece);
      }
    };
    in_runs(mc, n, access_cost(mc, source) + access_cost(mc, target), quiet,
            [&](uint32_t i) { pokeb(to + uint16_t(i), peekb(from + uint16_t(i))); });
    done += n;
  }
}

void far_memcpy(FarPtr dst, const uint8_t* src, uint16_t count) {
  Memory& memory = m().memory;
  store_bytes(
      dst, count,
      [&](uint32_t linear, uint32_t first, uint32_t n) { memory.write(linear, src + first, n); },
      [src](uint32_t i) { return src[i]; });
}

void far_memmove(FarPtr dst, FarPtr src, uint16_t count) {
  if (dst.linear() <= src.linear()) return far_memcpy(dst, src, count);
  for (uint16_t i = count; i-- > 0;) pokeb(dst + i, peekb(src + i));
}

void far_memset(FarPtr dst, uint8_t value, uint16_t count) {
  Memory& memory = m().memory;
  store_bytes(
      dst, count, [&](uint32_t linear, uint32_t, uint32_t n) { memory.fill(linear, value, n); },
      [value](uint32_t) { return value; });
}

namespace {

// A record's accesses one at a time, as peekb and pokeb make them.
void rewrite_record(FarPtr record, uint8_t used, void (*change)(uint8_t*)) {
  uint8_t bytes[16];
  for (uint8_t i = 0; i < used; ++i) bytes[i] = peekb(record + i);
  change(bytes);
  for (uint8_t i = 0; i < used; ++i) pokeb(record + i, bytes[i]);
}

}  // namespace

// The records whose every byte lies in one uniform run are made in runs of whole records, each
// record's reads and writes a step; one that a segment's end or the video window's edge cuts is
// made an access at a time. A run in RAM is read and written in pieces, the bytes between the
// records' used ones written back as they were; in the window, where a byte read is not what a
// write of it stores, only the used bytes are written.
void far_rewrite(FarPtr p, uint16_t count, uint8_t stride, uint8_t used,
                 void (*change)(uint8_t* bytes)) {
  if (used > 16 || used > stride) throw std::logic_error("far_rewrite: a record of too many bytes");
  Machine& mc = m();
  std::array<uint8_t, 1024> piece;
  const uint32_t per_piece = uint32_t(piece.size()) / stride;
  for (uint32_t done = 0; done < count;) {
    const FarPtr at = p + uint16_t(done * stride);
    const uint32_t n = uniform_run(at, (count - done) * stride, 1) / stride;
    if (n == 0) {
      rewrite_record(at, used, change);
      ++done;
      continue;
    }
    const uint32_t linear = at.linear();
    const bool window = Memory::in_video_window(linear);
    const auto quiet = [&](uint32_t first, uint32_t k) {
      for (uint32_t r = first; r < first + k; r += per_piece) {
        const uint32_t records = std::min(first + k - r, per_piece);
        const uint32_t from = linear + r * stride;
        mc.memory.read(from, piece.data(), records * stride);
        for (uint32_t i = 0; i < records; ++i) change(piece.data() + i * stride);
        if (!window) {
          mc.memory.write(from, piece.data(), (records - 1) * stride + used);
          continue;
        }
        for (uint32_t i = 0; i < records; ++i)
          mc.memory.write(from + i * stride, piece.data() + i * stride, used);
      }
    };
    in_runs(mc, n, 2 * used * access_cost(mc, linear), quiet,
            [&](uint32_t r) { rewrite_record(at + uint16_t(r * stride), used, change); });
    done += n;
  }
}

// One access charged per word, at its first byte; a word across the segment's end (offset
// FFFFh) is pokew's, which wraps it.
void far_memset16(FarPtr dst, uint16_t value, uint16_t words) {
  Machine& mc = m();
  const uint8_t pair[2] = {uint8_t(value), uint8_t(value >> 8)};
  std::vector<uint8_t> pattern;
  for (uint32_t done = 0; done < words;) {
    const FarPtr at = dst + uint16_t(2 * done);
    const uint32_t n = uniform_run(at, words - done, 2);
    const auto quiet = [&](uint32_t first, uint32_t k) {
      pattern.resize(2 * size_t(k));
      for (size_t b = 0; b < pattern.size(); ++b) pattern[b] = pair[b & 1];
      mc.memory.write(at.linear() + 2 * first, pattern.data(), pattern.size());
    };
    if (n == 0) {
      pokew(at, value);
      ++done;
      continue;
    }
    in_runs(mc, n, access_cost(mc, at.linear()), quiet,
            [&](uint32_t i) { pokew(at + uint16_t(2 * i), value); });
    done += n;
  }
}

FarPtr farmalloc(uint32_t bytes) {
  m().charge(dos_call_cost);
  return m().heap.allocate(bytes);
}

void farfree(FarPtr block) {
  m().charge(dos_call_cost);
  m().heap.release(block);
}

FarPtr normalized(FarPtr p) {
  const uint32_t linear = p.linear();
  return {uint16_t(linear & 0xF), uint16_t(linear >> 4)};
}

FarPtr getvect(uint8_t vector) {
  const FarPtr entry{uint16_t(vector * 4), memory_map::ivt_seg};
  return {peekw(entry), peekw(entry + 2)};
}

void setvect(uint8_t vector, FarPtr handler) {
  const FarPtr entry{uint16_t(vector * 4), memory_map::ivt_seg};
  pokew(entry, handler.off);
  pokew(entry + 2, handler.seg);
}

void disable() {
  m().cpu.regs.flags &= uint16_t(~IF);
}

void enable() {
  m().cpu.regs.flags |= IF;
  m().service();  // a request held while interrupts were off is taken now
}

Regs int86(uint8_t vector, Regs in) {
  Cpu& cpu = m().cpu;
  const Regs saved = cpu.regs;
  in.cs = saved.cs;
  in.ip = saved.ip;
  in.ss = saved.ss;
  in.sp = saved.sp;
  in.flags = saved.flags;
  cpu.regs = in;
  cpu.interrupt(vector);
  const Regs out = cpu.regs;
  cpu.regs.cs = saved.cs;
  cpu.regs.ip = saved.ip;
  cpu.regs.ss = saved.ss;
  cpu.regs.sp = saved.sp;
  return out;
}

void geninterrupt(uint8_t vector) {
  m().cpu.interrupt(vector);
}

Regs& cpu_registers() {
  return m().cpu.regs;
}

void call_far(FarPtr target) {
  m().cpu.call_far(target);
}

FarPtr native_entry(std::function<void()> fn, EntryReturn how) {
  return m().cpu.add_native(std::move(fn), how == EntryReturn::far_return
                                               ? Cpu::StubReturn::far_return
                                               : Cpu::StubReturn::interrupt_return);
}

void load_image(FarPtr at, const uint8_t* bytes, size_t size) {
  Memory& memory = m().memory;
  // In one piece where it stays in its segment: the code watch hears once of each run of bytes
  // that changed rather than of every byte.
  if (at.off + size <= 0x10000) return memory.write(at.linear(), bytes, size);
  for (size_t i = 0; i < size; ++i) memory.write8(at + uint16_t(i), bytes[i]);
}

int getch() {
  Machine& mc = m();
  mc.charge(dos_call_cost);
  if (mc.dos.pending_scan >= 0) {
    const int scan = mc.dos.pending_scan;
    mc.dos.pending_scan = -1;
    return scan;
  }
  while (!mc.bios.key_waiting()) {
    mc.host().key_polled();
    if (mc.bios.key_waiting()) break;
    if (!mc.host().need_key()) throw NoMoreInput();
  }
  const uint16_t key = mc.bios.pop_key();
  const uint8_t ascii = uint8_t(key), scan = uint8_t(key >> 8);
  if (ascii == 0x00 || ascii == 0xE0) {  // extended key: 0 now, the scan code next time
    mc.dos.pending_scan = scan;
    return 0;
  }
  return ascii;
}

int kbhit() {
  Machine& mc = m();
  mc.charge(dos_call_cost);
  if (mc.dos.pending_scan >= 0) return 1;
  if (!mc.bios.key_waiting()) mc.host().key_polled();
  return mc.bios.key_waiting() ? 1 : 0;
}

// The text goes where DOS sends it, through the BIOS teletype onto the screen, each line feed
// as CR LF the way the C library's text-mode output writes it; the front-end gets the bytes as
// they are. The teletype runs in the same DOS call's time.
void cputs(const std::string& cp437) {
  Machine& mc = m();
  mc.charge(dos_call_cost);
  for (const char c : cp437) {
    if (c == '\n') mc.bios.teletype('\r', console_colour);
    mc.bios.teletype(uint8_t(c), console_colour);
  }
  mc.host().console_write(cp437);
}

int open_read(const char* name) {
  Machine& mc = m();
  mc.charge(dos_call_cost);
  const int handle = mc.dos.open_read(name);
  if (handle < 0) file_refused(name, mc.dos.open_error());
  return handle;
}

void file_refused(const char* name, const std::string& reason) {
  Machine& mc = m();
  mc.host().file_refused(mc.dos.host_path(name).string(), reason);
}

int read(int handle, FarPtr dst, uint16_t count) {
  Machine& mc = m();
  mc.charge(dos_call_cost);
  // Kept from read to read: a loader reads dozens of blocks of up to 64 KiB.
  thread_local std::vector<uint8_t> buffer;
  buffer.resize(std::max<size_t>(buffer.size(), count));
  const int got = mc.dos.read(handle, buffer.data(), count);
  if (got > 0) far_memcpy(dst, buffer.data(), uint16_t(got));  // -1 (a bad handle) stores nothing
  return got;
}

int32_t lseek(int handle, int32_t offset) {
  m().charge(dos_call_cost);
  return m().dos.seek(handle, offset);
}

int32_t filelength(int handle) {
  m().charge(dos_call_cost);
  return m().dos.length(handle);
}

void close(int handle) {
  m().charge(dos_call_cost);
  m().dos.close(handle);
}

Nanos machine_time() {
  return m().clock.now();
}

void delay(uint16_t ms) {
  Machine& mc = m();
  const Nanos end = mc.clock.now() + Nanos(ms) * ns_per_ms;
  while (mc.clock.now() < end) {
    mc.clock.advance_to(std::min(mc.clock.next_due(), end));
    mc.service();
  }
}

void exit(int status) {
  throw ProgramExit{status};
}

int rand() {
  return m().dos.rand();
}

void idle() {
  m().idle();
}

}  // namespace pc
