#pragma once
// What `tumka mod` tells about a module before it plays: the facts of its headers, read from
// the file's first bytes as the show's loader reads its layout.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The start of a module file (up to the 1084 bytes of the longer layout's headers) and its size.
struct ModuleHead {
  std::vector<uint8_t> bytes;
  uintmax_t size = 0;
};
// Throws UsageError when the file is not a regular file, or is shorter than the headers of the
// layout its tag gives.
ModuleHead read_module_head(const std::string& file);

struct ModuleFacts {
  std::string title;
  std::string type;  // "M.K., 31 instruments", "15 instruments", ...
  // Why the show may not play it as its author meant: its tag names another format (more
  // channels, or a four-channel tag the loader does not know); empty otherwise.
  std::string format_hint;
  bool tagged_layout = false;                        // "M.K." or "FLT4": 31 instruments
  std::vector<std::pair<int, std::string>> samples;  // instrument number and name, names only
};
ModuleFacts module_facts(const ModuleHead& head);

}  // namespace host
