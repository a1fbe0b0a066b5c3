#pragma once
// The DOS C library and port access as the show's code calls them, acting on the current
// machine. Every access charges its virtual time, so busy loops and copies take as long as they
// would on the machine, and an interrupt can arrive wherever the program touches the machine.
// The copies and fills charge every byte as a loop of single accesses would and take what falls
// due at the same byte; the bytes in between are made at once.
// This is all the show knows of the machine: it never sees the devices, the CPU or the clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "pc/cpu/regs.h"
#include "pc/far_ptr.h"
#include "pc/nanos.h"

namespace pc {

// exit() of the program: unwinds to the front-end, which ends the process with `status`.
struct ProgramExit {
  int status;
};
// A console read with no key to come (headless run, scripted keys used up).
class NoMoreInput : public std::runtime_error {
 public:
  NoMoreInput() : std::runtime_error("the program waits for a key and no more input will come") {}
};

// Ports.
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
void outpw(uint16_t port, uint16_t value);
// 16-bit string output of a buffer to one port (rep outsb).
void outsb(uint16_t port, FarPtr src, uint16_t count);

// Memory through far pointers.
uint8_t peekb(FarPtr p);
void pokeb(FarPtr p, uint8_t value);
uint16_t peekw(FarPtr p);
void pokew(FarPtr p, uint16_t value);
void far_memcpy(FarPtr dst, FarPtr src, uint16_t count);  // forward byte copy
// From the program's own data (a buffer it has just filled): each byte costs what pokeb costs.
void far_memcpy(FarPtr dst, const uint8_t* src, uint16_t count);
void far_memmove(FarPtr dst, FarPtr src, uint16_t count);  // overlapping ranges allowed
void far_memset(FarPtr dst, uint8_t value, uint16_t count);
void far_memset16(FarPtr dst, uint16_t value, uint16_t words);  // word stores
// A table of `count` records `stride` bytes apart from `p` on, rewritten in place one record
// after another: the record's first `used` bytes (at most 16) are read, `change` turns them into
// their new values, and they are written back, each access charged as peekb and pokeb charge it.
void far_rewrite(FarPtr p, uint16_t count, uint8_t stride, uint8_t used,
                 void (*change)(uint8_t* bytes));

// Far heap. Null when exhausted.
FarPtr farmalloc(uint32_t bytes);
void farfree(FarPtr block);
// The address in normalised form (offset 0-15).
FarPtr normalized(FarPtr p);

// Interrupts.
FarPtr getvect(uint8_t vector);
void setvect(uint8_t vector, FarPtr handler);
void disable();
void enable();
// int86: a software interrupt through the IVT with the given registers; returns them after.
Regs int86(uint8_t vector, Regs in);
// geninterrupt: interrupt `vector` raised with the registers as they stand, as the hardware
// takes one (FLAGS, CS, IP pushed, IF and TF cleared), run until the handler's IRET.
void geninterrupt(uint8_t vector);

// Machine code. The registers machine code runs with, as the program's own code sets them
// before a call and reads them after (a compiler's register pseudo-variables).
Regs& cpu_registers();
// A far call into machine code with the registers as they stand, run until its RETF.
void call_far(FarPtr target);
// A C++ function made callable from machine code: the far address of a stub that runs `fn` and
// returns with RETF (a far procedure) or IRET (an interrupt routine, for the IVT).
enum class EntryReturn { far_return, interrupt_return };
FarPtr native_entry(std::function<void()> fn, EntryReturn how);
// The program's code image, placed at `at` as the DOS loader does before the program starts:
// the bytes are there at once and no machine time passes.
void load_image(FarPtr at, const uint8_t* bytes, size_t size);

// Console.
int getch();  // blocking, no echo; an extended key gives 0, then its scan code
int kbhit();  // nonzero when a key waits
void cputs(const std::string& cp437);  // console output (printf's destination)

// Files, read-only, from the data directory. A failed open is reported on the diagnostic
// channel below with the DOS layer's reason.
int open_read(const char* name);
int read(int handle, FarPtr dst, uint16_t count);
int32_t lseek(int handle, int32_t offset);  // from the start
int32_t filelength(int handle);
void close(int handle);
// The diagnostic channel: a loader's failure path tells the front-end which data file it could
// not use and why. Costs no machine time and changes nothing the program sees.
void file_refused(const char* name, const std::string& reason);

// Time and process.
Nanos machine_time();  // since power-on; only ever moves forward
void delay(uint16_t ms);
[[noreturn]] void exit(int status);
int rand();

// Inside a busy-wait loop: nothing can change before the next event, so skip to it.
void idle();

class FarPtr::ByteRef {
 public:
  explicit ByteRef(FarPtr p) : p_(p) {}
  operator uint8_t() const { return peekb(p_); }
  ByteRef& operator=(uint8_t v) {
    pokeb(p_, v);
    return *this;
  }
  ByteRef& operator=(const ByteRef& other) { return *this = uint8_t(other); }

 private:
  FarPtr p_;
};

inline FarPtr::ByteRef FarPtr::operator[](uint16_t index) const {
  return ByteRef(*this + index);
}

}  // namespace pc
