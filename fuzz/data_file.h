#pragma once
// The input of a loader harness as the one file of a data folder, the way the show's loaders
// read their files: through DOS, from a machine's data directory. The folder is made once per
// process and removed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/machine.h"
#include "tests/support/scratch_folder.h"

namespace fuzz {

inline const test_support::ScratchFolder& data_folder() {
  static const test_support::ScratchFolder folder("fuzz");
  return folder;
}

// A machine configuration whose data directory is that folder, running machine code on `engine`.
inline pc::MachineConfig data_folder_config(pc::CpuEngine engine) {
  pc::MachineConfig config;
  config.data_dir = data_folder().path();
  config.engine = engine;
  return config;
}

// The input as the file `name` of that folder, written over the last one and cut to its length.
// Not truncated to nothing first: ext4 writes out a file that was truncated to nothing when it
// is closed (for programs that replace a file that way), which took a fifth of each input's time.
inline void write_data_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = (data_folder().path() / name).string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const bool written =
      fd >= 0 && ::pwrite(fd, data, size, 0) == ssize_t(size) && ::ftruncate(fd, off_t(size)) == 0;
  if (fd >= 0) ::close(fd);
  if (!written) {
    std::perror(path.c_str());
    std::abort();
  }
}

}  // namespace fuzz
