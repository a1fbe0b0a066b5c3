#include "pc/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

namespace {

// Empty for a regular file; otherwise what the path is instead.
std::string not_regular(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

}  // namespace

HostFile open_regular_file(const std::filesystem::path& path) {
  // Looked at before it is opened: opening a device may act on it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {nullptr, std::strerror(errno)};
  if (std::string why = not_regular(st.st_mode); !why.empty()) return {nullptr, why};
  // Non-blocking, so that a FIFO put in its place meanwhile cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  std::string why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : not_regular(st.st_mode);
  std::FILE* f = why.empty() ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (why.empty()) why = std::strerror(errno);
    ::close(fd);
    return {nullptr, why};
  }
  return {f, {}};
}

}  // namespace pc
