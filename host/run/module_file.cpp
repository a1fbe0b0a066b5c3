/*
 * Judges a module file from its first bytes and its size alone, without loading it.
 * read_module_start fetches both into a ModuleHead, and module_layout turns that into offsets,
 * pattern and sample counts and a heap estimate. The checks that follow compare those figures with
 * the file's size and the far heap, and return a message or nothing. Nothing is cached, so each
 * check works the layout out again from the head it is given.
 */
#include "host/run/module_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/base/options.h"
#include "pc/host_file.h"
#include "pc/memory_map.h"

namespace host {

namespace {

constexpr size_t tag_at = 1080, long_headers = 1084, short_headers = 600;
constexpr size_t first_header = 20, header_bytes = 30;
constexpr uint32_t pattern_bytes = 1024, pattern_slots = 64;
constexpr size_t order_slots = 128;

// The loader's own blocks beside the patterns and samples: the header block, both step tables
// and the silent sample.
constexpr uint32_t header_block_bytes = 931, step_table_bytes = 2048, silence_block_bytes = 32;
// What the show takes from the far heap after its module, at most: the font's glyphs (56322
// bytes) and the sound's DMA buffer, with the landscape's 64001-byte height field held while a
// picture file of up to 65520 bytes is read.
constexpr uint64_t show_heap_need = 56322 + 1316 + 64001 + 65520 + 6 * 32;

// A block of the far heap: whole paragraphs, with the heap's 4-byte header in front.
uint64_t heap_block(uint64_t bytes) {
  // Adding 15 before the division rounds up to a paragraph: a 1024-byte pattern takes 1040 bytes,
  // the 32-byte silent block 48.
  return (bytes + 4 + 15) / 16 * 16;
}

// High byte first. There is no bounds check, so the caller makes sure that at + 1 lies inside the
// bytes.
uint16_t be_word(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] << 8 | b[at + 1]);
}

// The cast matters because tolower is undefined for negative values, and tag bytes from a file may
// be above 127.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Rounds up, so 1025 bytes read as 2 KB.
std::string kilobytes(uint64_t bytes) {
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

}  // namespace

ModuleHead read_module_start(const std::string& file) {
  const pc::HostFile opened = pc::open_regular_file(file);
  if (!opened.file) throw UsageError(file + ": " + opened.error);
  ModuleHead head;
  head.bytes.resize(long_headers);
  // The second resize trims the buffer to what was read, so a size below long_headers tells the
  // other functions that the file is short.
  head.bytes.resize(std::fread(head.bytes.data(), 1, long_headers, opened.file));
  std::fseek(opened.file, 0, SEEK_END);
  head.size = uintmax_t(std::ftell(opened.file));
  std::fclose(opened.file);
  return head;
}

ModuleHead read_module_head(const std::string& file) {
  ModuleHead head = read_module_start(file);
  if (const auto short_by = shorter_than_headers(head)) throw UsageError(file + ": " + *short_by);
  return head;
}

std::optional<std::string> shorter_than_headers(const ModuleHead& head) {
  // The headers field is valid even for a short file, as module_layout sets it before it gives up
  // on the rest.
  const uint32_t headers = module_layout(head).headers;
  if (head.size >= headers) return std::nullopt;
  return "not a module: " + std::to_string(head.size) + " bytes, shorter than the " +
         std::to_string(headers) + " bytes of its headers";
}

std::string module_tag(const ModuleHead& head) {
  return head.bytes.size() >= long_headers
             ? std::string(head.bytes.begin() + tag_at, head.bytes.begin() + long_headers)
             : std::string();
}

ModuleLayout module_layout(const ModuleHead& head) {
  ModuleLayout layout;
  const std::string tag = lower(module_tag(head));
  layout.tagged = tag == "m.k." || tag == "flt4";
  layout.instruments = layout.tagged ? 31 : 15;
  layout.headers = uint32_t(layout.tagged ? long_headers : short_headers);
  // Everything below indexes into the headers. A file too short for them keeps the defaults: no
  // patterns, song length 0.
  if (head.bytes.size() < layout.headers) return layout;
  // With 31 instruments this is 20 + 31 * 30 = 950, and the order list fills 952 to 1079, just
  // before the tag; with 15 it is 470, and the list ends at 599.
  const size_t song_length_at = first_header + size_t(layout.instruments) * header_bytes;
  layout.song_length = head.bytes[song_length_at];
  int highest = 0;
  // All 128 slots count, including those past the song length, since the highest entry decides
  // where the sample data starts.
  for (size_t p = 0; p < order_slots; ++p)
    highest = std::max<int>(highest, head.bytes[song_length_at + 2 + p]);
  layout.patterns_in_file = highest + 1;
  // Patterns past the slots share one scratch block.
  const uint32_t pattern_blocks =
      std::min<uint32_t>(uint32_t(layout.patterns_in_file), pattern_slots) +
      (uint32_t(layout.patterns_in_file) > pattern_slots ? 1 : 0);
  layout.heap_bytes = heap_block(header_block_bytes) + pattern_blocks * heap_block(pattern_bytes) +
                      2 * heap_block(step_table_bytes) + heap_block(silence_block_bytes);
  for (int i = 0; i < layout.instruments; ++i) {
    // The loader keeps the length in 16 bits, as twice the header's words.
    const uint16_t length =
        uint16_t(be_word(head.bytes, first_header + size_t(i) * header_bytes + 22) * 2);
    layout.sample_bytes += length;
    layout.heap_bytes += heap_block(uint64_t(length) + 16);
  }
  return layout;
}

std::optional<std::string> show_module_refusal(const ModuleHead& head) {
  // Must come first: a short file's layout has song length 0 and would be refused as an empty song
  // instead.
  if (const auto short_by = shorter_than_headers(head)) return short_by;
  const ModuleLayout layout = module_layout(head);
  if (layout.song_length == 0) return std::string("its song is empty (song length 0)");
  if (head.size < layout.patterns_end())
    return "the file ends inside its patterns: " + std::to_string(layout.patterns_in_file) +
           " patterns end at byte " + std::to_string(layout.patterns_end()) + ", the file has " +
           std::to_string(head.size) + " bytes";
  const uint64_t heap =
      uint64_t(pc::memory_map::heap_end_seg - pc::memory_map::heap_first_seg) * 16;
  // The module's blocks and the show's later needs have to fit together, so the message gives what
  // is left after those needs.
  if (layout.heap_bytes + show_heap_need > heap)
    return "too large for the show: loading it takes " + kilobytes(layout.heap_bytes) +
           " of memory, and the show has " + kilobytes(heap - show_heap_need) + " for its module";
  return std::nullopt;
}

std::optional<std::string> samples_cut_short(const ModuleHead& head) {
  const ModuleLayout layout = module_layout(head);
  // A file that ends before patterns_end() gets no warning here, because show_module_refusal
  // already turns it down.
  if (head.size >= layout.file_end() || head.size < layout.patterns_end()) return std::nullopt;
  return "the file ends inside its sample data (" + std::to_string(head.size) + " of " +
         std::to_string(layout.file_end()) + " bytes): its samples are cut short";
}

}  // namespace host
