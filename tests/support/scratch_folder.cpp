/*
 * Creates a uniquely named temporary folder, writes files into it and deletes the whole tree on
 * destruction. Failing to create the folder or write a file throws, while failing to remove it is
 * ignored.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace test_support {

ScratchFolder::ScratchFolder(std::string_view label) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("tumka_" + std::string(label) + "_XXXXXX"))
          .string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder " + pattern);
  // mkdtemp has replaced the X's in place, so the path is taken only after the call.
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchFolder::write(const std::string& name,
                                           const std::vector<uint8_t>& bytes) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::filesystem::path ScratchFolder::write(const std::string& name, std::string_view text) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  // Flushing first brings out errors still hidden by buffering; a failed open shows up here too,
  // as the stream stays in its failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

}  // namespace test_support
