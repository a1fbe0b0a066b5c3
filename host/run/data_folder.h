#pragma once
// Where the show's data files are, and whether they are all there before the menu comes up.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The default data folder: `assets` in the current folder, else beside the executable or one
// level up from it (the project's assets/ from build/tumka), whichever holds the show's files;
// `assets` when none does, so the message names what was looked for.
std::filesystem::path default_data_folder();

// "DIR/name: reason" for the first of the show's files that the DOS layer cannot open from
// `folder`, or for a module the show cannot play (see show_module_refusal); nothing when all of
// them open and the module can play.
std::optional<std::string> missing_data_file(const std::filesystem::path& folder);
// "DIR/name: reason" for each file of a usable folder that plays, but not whole (a module whose
// samples are cut short).
std::vector<std::string> data_file_warnings(const std::filesystem::path& folder);

}  // namespace host
