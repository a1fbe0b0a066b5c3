// Writes the data segment's layout as a nasm include, so the assembler and the C++ side share
// one definition: `%define DATA_SEG ...` and one `equ` per field.
#include <cstdio>

#include "common/data_segment.h"

int main() {
  std::printf("; Generated from common/data_segment_layout.h; do not edit.\n");
  std::printf("%%define DATA_SEG 0x%04X\n", unsigned(dseg::segment));
  for (size_t i = 0; i < dseg::fields.size(); ++i) {
    const dseg::Field& f = dseg::fields[i];
    std::printf("%-20s equ 0x%04X ; %u x %u bytes\n", f.name,
                unsigned(dseg::offset_of(dseg::Id(i))), unsigned(f.count),
                unsigned(f.element_size));
  }
  return 0;
}
