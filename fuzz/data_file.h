#pragma once
// The input of a loader harness as the one file of a data folder, the way the show's loaders
// read their files: through DOS, from a machine's data directory. The folder is made once per
// process and removed at exit.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "tests/support/scratch_folder.h"

namespace fuzz {

// A machine whose data directory holds `name` with the input as its bytes.
inline pc::MachineConfig with_file(const std::string& name, const uint8_t* data, size_t size) {
  static const test_support::ScratchFolder folder("fuzz");
  folder.write(name, std::string_view(reinterpret_cast<const char*>(data), size));
  pc::MachineConfig config;
  config.data_dir = folder.path();
  return config;
}

}  // namespace fuzz
