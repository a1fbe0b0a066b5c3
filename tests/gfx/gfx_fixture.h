#pragma once
// A machine in mode 13h whose data directory is a fresh temporary folder, with a recorder on
// the DAC's write ports, for the loader tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "tests/support/run_command.h"

namespace gfx_test {

using Bytes = std::vector<uint8_t>;

// The DAC's write side: index port 3C8h, data port 3C9h, the index advancing after every third
// component. Entries never written read as 77 in every component, so a test sees what changed.
class DacRecorder : public pc::PortDevice {
 public:
  static constexpr uint8_t untouched = 77;
  DacRecorder() { entries.fill({untouched, untouched, untouched}); }
  uint8_t in(uint16_t) override { return 0xFF; }
  void out(uint16_t port, uint8_t value) override {
    if (port == 0x3C8) {
      index_ = value;
      component_ = 0;
      return;
    }
    entries[index_][component_] = value;
    if (++component_ == 3) component_ = 0, index_ = uint8_t(index_ + 1);
  }
  std::array<std::array<uint8_t, 3>, 256> entries;
  bool all_untouched() const {
    for (const auto& e : entries)
      if (e != std::array<uint8_t, 3>{untouched, untouched, untouched}) return false;
    return true;
  }

 private:
  uint8_t index_ = 0;
  int component_ = 0;
};

// What the loaders tell the front-end about a file they refuse.
class RefusalRecorder : public pc::HostSink {
 public:
  void file_refused(std::string_view path, std::string_view reason) override {
    this->path = path;
    this->reason = reason;
  }
  std::string path, reason;
};

class Loader {
 public:
  Loader()
      : dir_(std::filesystem::temp_directory_path() / ("tumka_gfx_" + test_support::test_id())) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pc::MachineConfig config;
    config.data_dir = dir_;
    machine_ = std::make_unique<pc::Machine>(config);
    binding_ = std::make_unique<pc::MachineBinding>(*machine_);
    pc::int86(0x10, pc::Regs{.ax = 0x0013});
    machine_->ports.map(0x3C8, 0x3C9, &dac);
    machine_->set_host(&refusal);
  }
  ~Loader() { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  uint8_t screen(uint16_t offset) const {
    return pc::peekb(pc::FarPtr{offset, pc::memory_map::video_seg});
  }
  void fill_screen(uint8_t value) const {
    pc::far_memset(pc::FarPtr{0, pc::memory_map::video_seg}, value, 0xFFFF);
  }
  pc::Machine& machine() { return *machine_; }

  const std::filesystem::path& dir() const { return dir_; }

  DacRecorder dac;
  RefusalRecorder refusal;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::MachineBinding> binding_;
};

inline void append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}
inline void append(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}

}  // namespace gfx_test
