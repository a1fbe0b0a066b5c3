#pragma once
// An output file written under a temporary name beside its target and renamed to the target
// once complete, so a run that fails or is interrupted never leaves a partial file under the
// name the user asked for.
#include <string>

namespace host {

class PendingFile {
 public:
  // Creates the temporary file. Throws std::runtime_error naming the folder when it cannot.
  explicit PendingFile(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temp_path() const { return temp_; }
  // Moves the complete file to its target's name, replacing what was there.
  void commit();

 private:
  std::string target_, temp_;
  bool committed_ = false;
};

}  // namespace host
