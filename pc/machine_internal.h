#pragma once
// Included by every header of the machine's own parts (devices, CPU, clock, memory, front-end
// interface). The show's code is built with TUMKA_PROGRAM_CODE: it reaches the machine only as
// a DOS program does, through pc/clib.h (with pc/far_ptr.h, pc/memory_map.h, pc/cpu/regs.h and
// pc/nanos.h for the values it passes), so including anything else is a build error.
#ifdef TUMKA_PROGRAM_CODE
#error "the show's code reaches the machine only through pc/clib.h"
#endif
