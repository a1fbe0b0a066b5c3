#pragma once
// What `tumka mod` tells about a module before it plays: the facts of its headers, read from
// the file's first bytes as the show's loader reads its layout, and whether the file is a
// module the show's loader can play at all.
#include <cstdint>
#include <string>
#include <vector>

#include "host/run/module_file.h"

namespace host {

struct SampleFacts {
  int number = 0;
  std::string name;
  uint32_t length = 0, loop_start = 0, loop_length = 0;  // bytes, as the header gives them
  int volume = 0;
  int finetune = 0;  // -8 to 7
};

struct ModuleFacts {
  std::string title;
  std::string type;  // "M.K., 31 instruments", "15 instruments", ...
  // Why the show's loader cannot play the file as it was meant, in the user's terms ("a
  // 6-channel module; this player plays 4-channel modules", "an XM module, not a
  // ProTracker-style one", "does not look like a module"); empty for a module it can play.
  std::string unplayable;
  std::string cut_short;       // the warning for a file that ends inside its samples; or empty
  bool tagged_layout = false;  // "M.K." or "FLT4": 31 instruments
  std::vector<SampleFacts> samples;  // those with a name or sample data
};
ModuleFacts module_facts(const ModuleHead& head);

}  // namespace host
