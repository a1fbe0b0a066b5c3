#include "host/run/data_folder.h"

#include <vector>

#include "host/base/program_folder.h"
#include "pc/dos.h"
#include "show/show_main.h"

namespace host {

namespace {
const std::filesystem::path folder_name = "assets";
}  // namespace

std::optional<std::string> missing_data_file(const std::filesystem::path& folder) {
  pc::Dos dos(folder);
  for (const char* name : show::data_files) {
    const int handle = dos.open_read(name);
    if (handle < 0) return dos.host_path(name).string() + ": " + dos.open_error();
    dos.close(handle);
  }
  return std::nullopt;
}

std::filesystem::path default_data_folder() {
  std::vector<std::filesystem::path> candidates = {folder_name};
  if (const auto program = program_folder()) {
    candidates.push_back(*program / folder_name);
    candidates.push_back(program->parent_path() / folder_name);
  }
  for (const auto& dir : candidates)
    if (!missing_data_file(dir)) return dir;
  return folder_name;
}

}  // namespace host
