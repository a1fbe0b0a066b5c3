/*
 * Reads the /proc/self/exe link and returns its target's folder, or nothing when that fails.
 */
#include "host/base/program_folder.h"

namespace host {

std::optional<std::filesystem::path> program_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

}  // namespace host
