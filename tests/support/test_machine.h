#pragma once
// The ground the machine tests stand on: a machine bound for the show's code, reading its data
// files from a scratch folder of its own (or from a folder given, such as the project's
// assets), with what the program says captured.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host_sink.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

// The VGA's frame period in machine time.
inline constexpr pc::Nanos frame_period = pc::Nanos(pc::Vga::dots_per_line) *
                                          pc::Vga::lines_per_frame * 1'000'000'000 /
                                          pc::Vga::dot_clock_hz;

// What the program says: its console output, and each file DOS or a loader refused, and why.
struct ConsoleCapture : pc::HostSink {
  struct Refusal {
    std::string path, reason;
  };
  void console_write(std::string_view cp437) override { console += cp437; }
  void file_refused(std::string_view path, std::string_view reason) override {
    refusals.push_back({std::string(path), std::string(reason)});
  }
  // The last refusal, or an empty one.
  Refusal last_refusal() const { return refusals.empty() ? Refusal{} : refusals.back(); }

  std::string console;
  std::vector<Refusal> refusals;
};

// `config` with a far heap of `paragraphs` instead of all of conventional memory.
pc::MachineConfig with_heap(uint16_t paragraphs, pc::MachineConfig config = {});

class TestMachine {
 public:
  // Its data files in a scratch folder of its own, empty at the start; config.data_dir is not
  // used.
  explicit TestMachine(const pc::MachineConfig& config = {});
  // Its data files read from `data_dir`, which it leaves as it is.
  explicit TestMachine(const std::filesystem::path& data_dir, const pc::MachineConfig& config = {});
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  pc::Machine& machine() { return machine_; }
  const pc::Machine& machine() const { return machine_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  // A file of the scratch data folder, holding exactly `bytes`.
  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const;

  // The machine's front-end, unless a test sets another with machine().set_host().
  ConsoleCapture& capture() { return capture_; }
  const std::string& console() const { return capture_.console; }
  ConsoleCapture::Refusal last_refusal() const { return capture_.last_refusal(); }

 private:
  TestMachine(std::optional<std::filesystem::path> data_dir, const pc::MachineConfig& config);

  ConsoleCapture capture_;
  std::optional<ScratchFolder> scratch_;
  std::filesystem::path data_dir_;
  pc::Machine machine_;
  pc::MachineBinding binding_;
};

}  // namespace test_support
