#pragma once
// A folder of its own under the system's temporary folder, empty at the start and removed with
// all it holds at the end: a test's or a benchmark's data folder, or where its outputs go.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class ScratchFolder {
 public:
  // `label` goes into the folder's name ("tumka_LABEL_XXXXXX"), for whoever finds one left over.
  explicit ScratchFolder(std::string_view label = "scratch");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The file `name` in the folder holding exactly these bytes; its path.
  std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::filesystem::path write(const std::string& name, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
