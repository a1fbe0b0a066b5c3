/*
 * Serves read-only files by integer handle, plus a pseudo-random generator. Opening checks the
 * name, finds its host file and stores the stream in a map that owns it until close or
 * destruction. The other file calls look the handle up there; an unknown one yields -1 or, on
 * close, nothing.
 */
#include "pc/dos.h"

#include <algorithm>
#include <cctype>

#include "pc/host_file.h"

namespace pc {

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::filesystem::path Dos::host_path(const std::string& name) const {
  std::filesystem::path path = data_dir_ / name;
  std::error_code ec;
  // An exact match wins; symlink_status doesn't follow links, so a dangling one counts as present
  // too.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  // DOS names know no case; the host's file system may.
  for (const auto& entry : std::filesystem::directory_iterator(data_dir_, ec))
    if (same_ignoring_case(entry.path().filename().string(), name)) return entry.path();
  return path;
}

int Dos::open_read(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
      name == "..") {
    open_error_ = "Not a file name of the data folder";
    return -1;
  }
  HostFile opened = open_regular_file(host_path(name));
  if (!opened.file) {
    open_error_ = std::move(opened.error);
    return -1;
  }
  // Handles count up and aren't reused after a close; a failed open uses none up.
  files_[next_handle_] = opened.file;
  return next_handle_++;
}

int Dos::read(int handle, uint8_t* dst, uint32_t n) {
  auto it = files_.find(handle);
  if (it == files_.end()) return -1;
  return int(std::fread(dst, 1, n, it->second));
}

int32_t Dos::seek(int handle, int32_t offset) {
  auto it = files_.find(handle);
  if (it == files_.end() || offset < 0) return -1;
  if (std::fseek(it->second, offset, SEEK_SET) != 0) return -1;
  return offset;
}

int32_t Dos::length(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return -1;
  // The position is saved and restored, so measuring doesn't disturb a read in progress.
  const long here = std::ftell(it->second);
  std::fseek(it->second, 0, SEEK_END);
  const long end = std::ftell(it->second);
  std::fseek(it->second, here, SEEK_SET);
  return int32_t(std::min<long>(end, INT32_MAX));
}

void Dos::close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return;
  std::fclose(it->second);
  files_.erase(it);
}

int Dos::rand() {
  // From the starting state 1 the next is 1103527590, which gives 16838.
  rand_next_ = rand_next_ * 1103515245u + 12345u;
  return int((rand_next_ / 65536u) % 32768u);
}

}  // namespace pc
