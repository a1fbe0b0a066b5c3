#include "host/run/data_folder.h"

#include <vector>

#include "host/base/program_folder.h"
#include "host/run/module_file.h"
#include "pc/dos.h"
#include "show/show_main.h"

namespace host {

namespace {
const std::filesystem::path folder_name = "assets";
// The module is the first of the show's files: the sound starts from it.
const char* const module_name = show::data_files[0];
}  // namespace

std::optional<std::string> missing_data_file(const std::filesystem::path& folder) {
  pc::Dos dos(folder);
  for (const char* name : show::data_files) {
    const int handle = dos.open_read(name);
    if (handle < 0) return dos.host_path(name).string() + ": " + dos.open_error();
    dos.close(handle);
  }
  // The module the show would play for ever in silence, or that takes the memory the scenes
  // need, is as useless to it as a missing one.
  const std::filesystem::path module = dos.host_path(module_name);
  if (const auto refused = show_module_refusal(read_module_start(module.string())))
    return module.string() + ": " + *refused;
  return std::nullopt;
}

std::vector<std::string> data_file_warnings(const std::filesystem::path& folder) {
  const std::filesystem::path module = pc::Dos(folder).host_path(module_name);
  const auto cut = samples_cut_short(read_module_start(module.string()));
  return cut ? std::vector<std::string>{module.string() + ": " + *cut} : std::vector<std::string>{};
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
