#pragma once
// A whole file read into one block of the far heap, as the picture and font loaders hold it.
#include <cstdint>

#include "pc/far_ptr.h"

struct FileBlock {
  pc::FarPtr block;  // as the heap gave it, for farfree
  pc::FarPtr data;   // the same bytes, normalised, so positions 0..length-1 stay in one segment
  uint16_t length = 0;

  uint8_t at(uint16_t pos) const;
};

// Opens `path` read-only, takes length + `spare` bytes from the far heap, reads the file in one
// read and closes it. False, with nothing held and the file closed, when the file cannot be
// opened, is longer than `longest_file_block`, the block cannot be had or the read comes short.
bool read_file_block(const char* path, uint16_t spare, FileBlock& file);
void free_file_block(const FileBlock& file);

// The block is addressed from a normalised pointer (offset 0 to 15), so this many bytes always
// fit in its segment.
constexpr uint16_t longest_file_block = 0xFFFF - 15;
