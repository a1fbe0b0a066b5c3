#pragma once
// An output file that appears whole or not at all. Every writer of the program (WAV, trace,
// pictures, the default data) writes through one.
//
// The bytes go to a temporary file beside the target (".NAME.PID.N.tmp"), every write and the
// close are checked, and only a complete file is renamed to the target's name: a failure (a full
// disk, a file-size limit, a vanished directory) removes the temporary, leaves whatever was
// under the target's name as it was, and throws OutputError naming the file and the reason.
// A target that exists and is not a regular file (/dev/null, /dev/stdout, a pipe) is written in
// place, since renaming over it would replace the device; a symbolic link is followed, so the
// file it points to is the one replaced.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a failed output is reported with: "cannot write PATH: REASON".
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& path, const std::string& reason)
      : std::runtime_error("cannot write " + path + ": " + reason) {}

 protected:
  // For outputs whose failure is told in other words (a recording).
  explicit OutputError(const std::string& message) : std::runtime_error(message) {}
};

class OutputFile {
 public:
  // Creates the temporary (or opens a device in place). Throws OutputError.
  explicit OutputFile(const std::string& path);
  // Without commit(), the temporary is removed and the target keeps what it had.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends; throws OutputError, after which the file is abandoned and every later call is
  // ignored (the failure has been reported once).
  void write(const void* data, size_t size);
  void write(std::string_view text) { write(text.data(), text.size()); }
  // Replaces bytes written earlier (a header whose sizes are known only at the end). False,
  // with nothing changed, when the target cannot seek (a pipe): the caller keeps what it wrote.
  bool overwrite(uint64_t offset, const void* data, size_t size);
  // Writes what is buffered, closes, and gives the file its name. Throws OutputError.
  void commit();
  const std::string& path() const { return path_; }
  // Neither committed nor failed yet: a file that could still be written.
  bool is_open() const { return fd_ >= 0; }
  // Where a writer that opens the file itself (an encoding library) writes instead of calling
  // write(): the temporary, or the target when that is written in place. commit() then gives
  // it its name as for any other file.
  const std::string& write_path() const { return temp_path_.empty() ? final_path_ : temp_path_; }

 private:
  void flush();
  void write_all(const uint8_t* data, size_t size);
  [[noreturn]] void fail(const std::string& reason);
  void abandon();

  std::string path_;        // as the user gave it, for messages
  std::string final_path_;  // the name it gets: the target, a symbolic link followed
  std::string temp_path_;   // empty when the target is written in place
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
};

// A whole file in one go, through an OutputFile.
void write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Removes the temporaries of the output files still being written; safe in a signal handler.
// SIGINT, SIGTERM and SIGHUP end the process without unwinding, so a front-end that handles
// them calls this before the process ends; while nothing handles them, OutputFile does the same
// itself and then lets the signal end the process as it would have.
void remove_unfinished_outputs() noexcept;

}  // namespace host
