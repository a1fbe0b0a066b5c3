#pragma once
// The DOS and C-library services the show uses: files opened read-only from one data
// directory, the console, and the C standard's reference rand(). Key input lives in clib.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace pc {

class Dos {
 public:
  explicit Dos(std::filesystem::path data_dir = ".") : data_dir_(std::move(data_dir)) {}
  ~Dos() {
    for (auto& [handle, file] : files_) std::fclose(file);
  }
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // A bare DOS name ("physical.mod"), matched without regard to case as DOS does. Names with a
  // directory part are refused, so the program can only open files of its data directory, and
  // only regular files are opened. Returns a handle of 5 or more, or -1 and sets open_error().
  int open_read(const std::string& name);
  // Why the last open_read failed ("No such file or directory", "Is a directory", ...).
  const std::string& open_error() const { return open_error_; }
  // The host file a DOS name stands for: the match of another case if there is one.
  std::filesystem::path host_path(const std::string& name) const;
  // Up to `n` bytes into `dst`; returns the count read (0 at the end, -1 on a bad handle).
  int read(int handle, uint8_t* dst, uint32_t n);
  int32_t seek(int handle, int32_t offset);  // from the start; new position or -1
  int32_t length(int handle);
  void close(int handle);
  int open_files() const { return int(files_.size()); }

  // rand() with RAND_MAX 32767: next = next * 1103515245 + 12345; (next / 65536) % 32768.
  int rand();

  const std::filesystem::path& data_dir() const { return data_dir_; }

  // getch's second byte of an extended key, -1 when none is owed.
  int pending_scan = -1;

 private:
  std::filesystem::path data_dir_;
  std::map<int, std::FILE*> files_;
  std::string open_error_;
  int next_handle_ = 5;
  uint32_t rand_next_ = 1;
};

}  // namespace pc
