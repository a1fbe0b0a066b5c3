#pragma once
// Where the running program is: the files that come with it (the default data, the encoder
// module) are looked for beside it.
#include <filesystem>
#include <optional>

namespace host {

// The folder of the running executable, or nothing when the system does not say.
std::optional<std::filesystem::path> program_folder();

}  // namespace host
