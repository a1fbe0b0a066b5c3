#pragma once
// Opening a file of the host for reading, only when it is a regular file: a FIFO would block,
// a directory or a device is no data, and the user is told which of these a path names.
#include <cstdio>
#include <filesystem>
#include <string>

namespace pc {

struct HostFile {
  std::FILE* file = nullptr;  // open for binary reading, or null
  std::string error;          // why not, when null: "No such file or directory", "Is a FIFO, ..."
};

HostFile open_regular_file(const std::filesystem::path& path);

}  // namespace pc
