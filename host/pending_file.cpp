/*
 * Reserves a uniquely named file beside the target for the caller to fill through temp_path. A
 * successful commit renames it over the target; otherwise the destructor removes it, also after a
 * failed rename.
 */
#include "host/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace host {

PendingFile::PendingFile(const std::string& target) : target_(target) {
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  const std::string shown = folder.empty() ? std::string(".") : folder.string();
  std::string pattern = target + ".XXXXXX.part";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The 5 is the length of ".part", which mkstemps must leave alone while it overwrites the X
  // characters in the buffer.
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) throw std::runtime_error("cannot write in " + shown + ": " + std::strerror(errno));
  // mkstemps makes the file private; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  temp_ = name.data();
}

PendingFile::~PendingFile() {
  if (!committed_) std::remove(temp_.c_str());
}

void PendingFile::commit() {
  if (std::rename(temp_.c_str(), target_.c_str()) != 0)
    throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(errno));
  committed_ = true;
}

}  // namespace host
