#pragma once
// Where things live in the emulated machine's first megabyte.
#include <cstdint>

namespace pc::memory_map {

constexpr uint16_t ivt_seg = 0x0000;         // interrupt vector table, 256 far pointers
constexpr uint16_t bios_data_seg = 0x0040;   // BIOS data area
constexpr uint16_t code_seg = 0x0070;        // the show's machine code (the mixer)
constexpr uint16_t data_seg = 0x0100;        // the show's data segment; its stack is at the top
constexpr uint16_t stack_top = 0xFFFE;       // SP at start, inside the data segment
constexpr uint16_t heap_first_seg = 0x1100;  // far heap: conventional memory after the data segment
constexpr uint16_t heap_end_seg = 0xA000;    // ... up to the video window
constexpr uint16_t video_seg = 0xA000;       // VGA graphics window, 64 KiB
constexpr uint16_t bios_rom_seg = 0xF000;    // native stubs (trap + return) live here

}  // namespace pc::memory_map
