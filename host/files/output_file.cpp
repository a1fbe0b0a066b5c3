#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

namespace host {

namespace {

constexpr size_t buffer_bytes = 64 * 1024;
// Leaves room in a file name of 255 bytes for the temporary's dot, process id and suffix.
constexpr size_t longest_temp_stem = 200;

std::string reason_of(int error) {
  return error != 0 ? std::strerror(error) : "nothing was written";
}

// A file-size limit (ulimit -f) kills a process with SIGXFSZ by default; ignored, the write
// that passes the limit fails with EFBIG and is reported like a full disk.
void let_file_size_limits_fail_writes() {
  static const bool ignored = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignored;
}

// The temporaries being written, for a signal handler to remove: plain pointers to their
// names, taken and given back without locks.
std::array<std::atomic<const char*>, 16> unfinished{};

void track(const std::string& temp) {
  for (auto& slot : unfinished) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temp.c_str())) return;
  }
}

void untrack(const std::string& temp) {
  for (auto& slot : unfinished) {
    const char* mine = temp.c_str();
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

void remove_and_end(int signal_number) {
  remove_unfinished_outputs();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Only where nothing handles the signal yet: a front-end's own handler comes first.
void remove_temporaries_on_fatal_signals() {
  static const bool installed = [] {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
        std::signal(s, remove_and_end);
    }
    return true;
  }();
  (void)installed;
}

std::string temp_path_beside(const std::filesystem::path& target, int attempt) {
  const std::string stem = target.filename().string().substr(0, longest_temp_stem);
  const std::string name =
      "." + stem + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
  return (target.parent_path() / name).string();
}

// The process id in a temporary's name ".STEM.PID.N.tmp", or 0 when the name is not one.
pid_t temp_owner(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(suffix)) return 0;
  name.remove_suffix(suffix.size());
  const auto digits_before = [&name]() -> std::string_view {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
    const std::string_view digits = name.substr(dot + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return {};
    name = name.substr(0, dot);
    return digits;
  };
  if (digits_before().empty()) return 0;  // N
  const std::string_view pid = digits_before();
  pid_t owner = 0;
  if (pid.empty() || name.size() < 2) return 0;
  std::from_chars(pid.data(), pid.data() + pid.size(), owner);
  return owner;
}

// Temporaries left by a run that ended without unwinding (kill -9, a power cut): this user's,
// of a process that no longer exists. Looked for once a process in each folder written to.
void remove_stale_temporaries(const std::filesystem::path& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  const std::lock_guard<std::mutex> hold(lock);
  if (!swept.insert(folder.string()).second) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const pid_t owner = temp_owner(it->path().filename().string());
    if (owner <= 0 || owner == ::getpid()) continue;
    struct stat file {};
    if (::lstat(it->path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
        file.st_uid != ::geteuid())
      continue;
    if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), final_path_(path) {
  let_file_size_limits_fail_writes();
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) throw OutputError(path, "it is a directory");
  if (exists && !S_ISREG(target.st_mode)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw OutputError(path, reason_of(errno));
    return;
  }
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) final_path_ = resolved.string();
  }
  remove_stale_temporaries(std::filesystem::path(final_path_).parent_path());
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_path_ = temp_path_beside(final_path_, attempt);
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 99)) {
      const int error = errno;
      temp_path_.clear();
      throw OutputError(path, reason_of(error));
    }
  }
  track(temp_path_);
  remove_temporaries_on_fatal_signals();
  // A file written again keeps the permissions it had.
  if (exists) (void)::fchmod(fd_, target.st_mode & 07777);
  buffer_.reserve(buffer_bytes);
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::write(const void* data, size_t size) {
  if (fd_ < 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (buffer_.size() + size > buffer_bytes) flush();
  if (size >= buffer_bytes) return write_all(bytes, size);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
}

bool OutputFile::overwrite(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return true;
  flush();
  if (::lseek(fd_, 0, SEEK_CUR) < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(reason_of(n < 0 ? errno : 0));
    bytes += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

void OutputFile::commit() {
  if (fd_ < 0) return;
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(reason_of(errno));
  if (!temp_path_.empty() && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0)
    fail(reason_of(errno));
  untrack(temp_path_);
  temp_path_.clear();
}

void OutputFile::flush() {
  if (buffer_.empty()) return;
  write_all(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::write_all(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(reason_of(n < 0 ? errno : 0));
    data += n;
    size -= size_t(n);
  }
}

void OutputFile::fail(const std::string& reason) {
  abandon();
  throw OutputError(path_, reason);
}

void OutputFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) {
    untrack(temp_path_);
    ::unlink(temp_path_.c_str());
  }
  temp_path_.clear();
  buffer_.clear();
}

void remove_unfinished_outputs() noexcept {
  for (const auto& slot : unfinished)
    if (const char* temp = slot.load()) ::unlink(temp);
}

void write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file(path);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

}  // namespace host
