#pragma once
// Where the show's data files are, and whether they are all there before the menu comes up.
#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The default data folder: `assets` in the current folder, else beside the executable or one
// level up from it (the project's assets/ from build/tumka), whichever holds the show's files;
// `assets` when none does, so the message names what was looked for.
std::filesystem::path default_data_folder();

// "DIR/name: reason" for the first of the show's files that the DOS layer cannot open from
// `folder`, or nothing when all of them open.
std::optional<std::string> missing_data_file(const std::filesystem::path& folder);

}  // namespace host
