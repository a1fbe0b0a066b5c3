/*
 * Keeps SP on the last word pushed, so values must be popped in the reverse order.
 */
#include "scenes/cpu_stack.h"

#include "pc/clib.h"

void push_word(uint16_t value) {
  pc::Regs& r = pc::cpu_registers();
  r.sp = uint16_t(r.sp - 2);
  pc::pokew(pc::FarPtr{r.sp, r.ss}, value);
}

uint16_t pop_word() {
  pc::Regs& r = pc::cpu_registers();
  const uint16_t value = pc::peekw(pc::FarPtr{r.sp, r.ss});
  r.sp = uint16_t(r.sp + 2);
  return value;
}
