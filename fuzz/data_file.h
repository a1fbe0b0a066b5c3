#pragma once
// The input of a loader harness as the one file of a data folder, the way the show's loaders
// read their files: through DOS, from a machine's data directory. The folder is made once per
// process, under $TMPDIR, and removed at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/machine.h"

namespace fuzz {

class DataFolder {
 public:
  DataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tumka_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~DataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // A machine whose data directory holds `name` with the input as its bytes.
  pc::MachineConfig with_file(const std::string& name, const uint8_t* data, size_t size) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    pc::MachineConfig config;
    config.data_dir = path_;
    return config;
  }

 private:
  std::filesystem::path path_;
};

inline const DataFolder& data_folder() {
  static const DataFolder folder;
  return folder;
}

// Swallows the console: a loader's messages are not what a harness looks at.
struct QuietHost : pc::HostSink {};

}  // namespace fuzz
