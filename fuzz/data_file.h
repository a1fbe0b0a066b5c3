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

inline const test_support::ScratchFolder& data_folder() {
  static const test_support::ScratchFolder folder("fuzz");
  return folder;
}

// A machine configuration whose data directory is that folder.
inline pc::MachineConfig data_folder_config() {
  pc::MachineConfig config;
  config.data_dir = data_folder().path();
  return config;
}

// The input as the file `name` of that folder.
inline void write_data_file(const std::string& name, const uint8_t* data, size_t size) {
  data_folder().write(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace fuzz
