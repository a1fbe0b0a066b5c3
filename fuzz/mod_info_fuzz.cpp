// The header reader of `tumka mod` on any file: the module's first bytes read from a file as the
// command reads them, then the facts it shows of them. A file too short for its headers is
// refused; any other gives at most the instruments of its layout, numbered in order, each
// finetune in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/data_file.h"
#include "host/base/options.h"
#include "host/player/mod_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_data_file("fuzz.mod", data, size);
  host::ModuleHead head;
  try {
    head = host::read_module_head((fuzz::data_folder().path() / "fuzz.mod").string());
  } catch (const host::UsageError&) {
    return 0;
  }
  const host::ModuleFacts facts = host::module_facts(head);
  const int instruments = facts.tagged_layout ? 31 : 15;
  int last = 0;
  for (const host::SampleFacts& s : facts.samples) {
    if (s.number <= last || s.number > instruments) std::abort();
    if (s.finetune < -8 || s.finetune > 7) std::abort();
    last = s.number;
  }
  if (facts.type.empty()) std::abort();
  return 0;
}
