// The header reader of `tumka mod` on any file: the module's first bytes read from a file as the
// command reads them, then the facts it shows of them. A file too short for its headers is
// refused; any other gives at most the instruments of its layout, numbered in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/data_file.h"
#include "host/mod_info.h"
#include "host/options.h"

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
  for (const auto& [number, name] : facts.samples) {
    if (number <= last || number > instruments || name.empty()) std::abort();
    last = number;
  }
  if (facts.type.empty()) std::abort();
  return 0;
}
