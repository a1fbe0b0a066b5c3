/*
 * Reads a whole file into one far-heap block and keeps two pointers to it, the heap's own and a
 * normalised one for reading. A caller that got true owns the block until it passes it to
 * free_file_block.
 */
#include "gfx/file_block.h"

#include "pc/clib.h"

uint8_t FileBlock::at(uint16_t pos) const {
  return pc::peekb(data + pos);
}

bool read_file_block(const char* path, uint16_t spare, FileBlock& file) {
  const int handle = pc::open_read(path);
  if (handle < 0) return false;
  const int32_t length = pc::filelength(handle);
  // Checked while still 32 bits wide: 65536 narrowed to uint16_t would pass as 0.
  if (length < 0 || length > longest_file_block) {
    pc::close(handle);
    pc::file_refused(path, "longer than the " + std::to_string(longest_file_block) +
                               " bytes one block can hold");
    return false;
  }
  file.length = uint16_t(length);
  file.block = pc::farmalloc(uint32_t(length) + spare);
  if (file.block.is_null()) {
    pc::close(handle);
    pc::file_refused(path, "no memory left to read it into");
    return false;
  }
  file.data = pc::normalized(file.block);
  if (pc::read(handle, file.data, file.length) < file.length) {
    pc::farfree(file.block);
    pc::close(handle);
    pc::file_refused(path, "could not be read whole");
    return false;
  }
  pc::close(handle);
  return true;
}

void free_file_block(const FileBlock& file) {
  // Frees by the heap's own pointer, since normalising may have changed segment and offset.
  pc::farfree(file.block);
}
