#pragma once
// A module file as the show's loader reads it, looked at from the host before anything loads:
// its first bytes, the layout its tag gives, what the loader will read and allocate, and
// whether the file holds it. The show checks its module with these rules before the menu;
// `tumka mod` reads its header facts from the same bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The start of a module file (up to the 1084 bytes of the longer layout's headers) and its size.
struct ModuleHead {
  std::vector<uint8_t> bytes;
  uintmax_t size = 0;
};
// Throws UsageError naming the file when it is not a regular file that can be read.
ModuleHead read_module_start(const std::string& file);
// The same, and throws UsageError when the file is shorter than the headers of its layout too.
ModuleHead read_module_head(const std::string& file);
// "not a module: N bytes, shorter than ..." for a file shorter than its layout's headers.
std::optional<std::string> shorter_than_headers(const ModuleHead& head);

// What the loader makes of the headers: "M.K." or "FLT4" (any case) at 1080 gives 31
// instruments, anything else 15.
struct ModuleLayout {
  bool tagged = false;
  int instruments = 15;
  uint32_t headers = 600;    // bytes before the first pattern
  int patterns_in_file = 0;  // the highest order-list entry + 1: the patterns read
  uint8_t song_length = 0;
  uint64_t sample_bytes = 0;  // the sample data the headers announce
  uint64_t heap_bytes = 0;    // what the loader takes from the far heap, as its blocks
  uint64_t patterns_end() const { return headers + uint64_t(patterns_in_file) * 1024; }
  uint64_t file_end() const { return patterns_end() + sample_bytes; }
};
ModuleLayout module_layout(const ModuleHead& head);
// The file's tag at 1080 as written, empty when the file is shorter.
std::string module_tag(const ModuleHead& head);

// Why the show cannot play this module at all (its song is empty, the file ends inside its
// patterns, it needs more memory than the show can give it), or nothing.
std::optional<std::string> show_module_refusal(const ModuleHead& head);
// A file that ends inside its sample data plays, with those samples cut short: the warning.
std::optional<std::string> samples_cut_short(const ModuleHead& head);

}  // namespace host
